#!/usr/bin/env bash
# Makes a minimal Debian 11 (bullseye, glibc 2.31) root in .cache/bullseye-root once, from the
# Debian mirror this machine's apt sources name, with Debian's argon2 as the suites' oracle.
# The JS suites then run there against the packed x64 binary (scripts/test-platforms.js).
# Root only (debootstrap).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
target="$repo/.cache/bullseye-root"
packages=argon2,binutils
marker="$target/.argonite-root-ready"

fail() { echo "bullseye-root: $*" >&2; exit 1; }
[[ "$(id -u)" == 0 ]] || fail "needs root (debootstrap)"
command -v debootstrap >/dev/null || fail "debootstrap missing (apt-get install debootstrap)"

# The archive's URI for this machine's own release, from deb822 or one-line sources; bullseye is
# served from the same archive.
mirror() {
  local suite files=()
  suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f "$file" ]] && files+=("$file")
  done
  awk -v suite="$suite" '
    /^URIs:/ { uris = $2 }
    /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite && !found) found = uris }
    /^deb / && !found { for (i = 3; i <= NF; i++) if ($i == suite) { found = $(i - 1); break } }
    END { if (found) print found }' "${files[@]}"
}

if [[ "$(cat "$marker" 2>/dev/null)" != "$packages" ]]; then
  uri="$(mirror)"
  [[ -n "$uri" ]] || fail "no Debian archive in the apt sources"
  rm -rf "$target" "$target.tmp"
  debootstrap --variant=minbase --include="$packages" bullseye "$target.tmp" "$uri" >&2 ||
    fail "debootstrap bullseye failed"
  echo "$packages" > "$target.tmp/.argonite-root-ready"
  mv "$target.tmp" "$target"
fi
