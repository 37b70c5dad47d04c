#!/usr/bin/env bash
# Installs the packed tarball into an empty project inside a minimal Debian root that has
# Node.js and npm but no compiler, no cmake and no mimalloc, then loads, hashes and verifies
# there. Slow (it builds the root once, then reuses it), so it is not part of `npm test`.
# Usage, as root: bash scripts/clean-install-check.sh [ROOT]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
root=${1:-/tmp/argonite-clean-root}
suite=bookworm

say() { printf '\n== %s\n' "$*"; }
fail() { echo "clean-install-check: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root (debootstrap and chroot need it)"

# The Debian mirror this machine already uses, read from its apt sources.
mirror() {
  local line
  line=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk '$1 == "deb" && $3 == "'"$suite"'" { print $2; exit }')
  if [ -z "$line" ]; then
    line=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '
      /^URIs:/ { uri = $2 } /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == "'"$suite"'") { print uri; exit } }')
  fi
  [ -n "$line" ] || fail "no $suite entry in the apt sources"
  echo "$line"
}

mounted=
# The root trusts what this machine trusts (its HTTPS may pass through a local authority).
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive NODE_EXTRA_CA_CERTS=/etc/ssl/host-ca.crt "$@"; }
cleanup() { [ -z "$mounted" ] || umount "$root/proc" || true; }
trap cleanup EXIT

if [ ! -x "$root/usr/bin/node" ]; then
  say "making a minimal $suite root in $root"
  command -v debootstrap >/dev/null || apt-get install -y --no-install-recommends debootstrap
  rm -rf "$root"
  debootstrap --variant=minbase "$suite" "$root" "$(mirror)"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/etc/ssl" && cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/host-ca.crt"
mount -t proc proc "$root/proc"; mounted=1
if [ ! -x "$root/usr/bin/node" ]; then
  say "Debian's nodejs and npm in the root"
  in_root apt-get update
  in_root apt-get install -y --no-install-recommends nodejs npm ca-certificates
fi

say "the root has no toolchain and no mimalloc"
for tool in cmake g++ gcc cc c++ make; do
  ! in_root sh -c "command -v $tool" >/dev/null || fail "$tool is installed in the root"
done
! in_root sh -c 'ls /usr/lib/*/libmimalloc* /usr/lib/libmimalloc* 2>/dev/null | grep -q .' ||
  fail "libmimalloc is installed in the root"
in_root node --version

say "prebuild and pack on this machine"
node scripts/prebuild.js
rm -f "$root"/tmp/argonite-*.tgz
tarball=$(npm pack --silent --pack-destination "$root/tmp" | tail -n 1)
echo "$tarball"

say "npm install of the tarball into an empty project"
rm -rf "$root/tmp/app" && mkdir -p "$root/tmp/app"
in_root sh -c "cd /tmp/app && npm init -y >/dev/null &&
  npm install --no-audit --no-fund --foreground-scripts /tmp/$tarball"
[ ! -e "$root/tmp/app/node_modules/argonite/build" ] || fail "the install compiled a build/"

say "load, hash and verify in the root"
in_root sh -c "cd /tmp/app && node -e '
  const argonite = require(\"argonite\");
  const phc = argonite.hashSync(\"correct horse\", { memoryCost: 1024, timeCost: 1 });
  console.log(\"cjs:\", phc, argonite.verifySync(phc, \"correct horse\"), argonite.verifySync(phc, \"wrong\"));
'"
in_root sh -c "cd /tmp/app && node --input-type=module -e '
  import { hash, verify, Algorithm } from \"argonite\";
  const phc = await hash(\"correct horse\", { memoryCost: 1024, timeCost: 1, algorithm: Algorithm.Argon2i });
  console.log(\"esm:\", phc, await verify(phc, \"correct horse\"));
'"
in_root sh -c "cd /tmp/app && printf 'correct horse\n' | npx argonite hash --time-cost 1 --memory-cost 1024 > /tmp/app/phc &&
  cat /tmp/app/phc && printf 'correct horse\n' | npx argonite verify \"\$(cat /tmp/app/phc)\" && echo 'cli: verify exit 0'"
# One file: the root has no mimalloc, and the binary names none.
in_root sh -c "ldd /tmp/app/node_modules/argonite/prebuilds/linux-x64/argonite.node"
! in_root sh -c "ldd /tmp/app/node_modules/argonite/prebuilds/linux-x64/argonite.node | grep -q mimalloc" ||
  fail "the prebuilt binary needs a mimalloc library"
say "clean install works"
