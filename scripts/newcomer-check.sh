#!/usr/bin/env bash
# A newcomer on stock Debian 12: in a minimal Debian root with Debian's own nodejs and npm, a
# user without root but with sudo clones this checkout's HEAD and runs the README's two
# commands, `bash scripts/setup.sh` and `npm test`. Slow (it installs everything the tests use
# into the root), so it is not part of `npm test`. The root is kept and reused.
# Usage, as root: bash scripts/newcomer-check.sh [ROOT] [setup|test|all]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
root=${1:-/tmp/argonite-newcomer-root}
step=${2:-all}
suite=bookworm
user=newcomer

say() { printf '\n== %s\n' "$*"; }
fail() { echo "newcomer-check: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root (debootstrap, chroot and mounts need it)"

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

mounts=()
cleanup() { for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" || true; done; }
trap cleanup EXIT
mnt() { mount "$@"; mounts+=("${@: -1}"); }

if [ ! -x "$root/usr/bin/apt-get" ]; then
  say "making a minimal $suite root in $root"
  command -v debootstrap >/dev/null || apt-get install -y --no-install-recommends debootstrap
  rm -rf "$root"
  debootstrap --variant=minbase "$suite" "$root" "$(mirror)"
fi
# The root's apt sources are this machine's (the updates and security suites too, as on a
# stock install); its HTTPS trusts what this machine trusts.
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] && grep -q debian "$file" && cp "$file" "$root$file"
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/etc/ssl" && cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/host-ca.crt"
mnt -t proc proc "$root/proc"
mnt -t sysfs -o ro sysfs "$root/sys"
mnt --bind /dev "$root/dev"
mnt -t devpts devpts "$root/dev/pts"
mnt -t tmpfs tmpfs "$root/dev/shm"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive "$@"; }
# Builds at most four jobs wide: the machine may be shared.
as_user() { chroot "$root" su - "$user" -c "export LANG=C.UTF-8 NODE_EXTRA_CA_CERTS=/etc/ssl/host-ca.crt \
  CMAKE_BUILD_PARALLEL_LEVEL=4 MAKEFLAGS=-j4; cd ~/argonite && $*"; }

if ! in_root sh -c 'command -v node && command -v npm && command -v sudo && command -v git' >/dev/null; then
  say "Debian's nodejs and npm, sudo and git in the root"
  in_root apt-get update
  in_root apt-get install -y --no-install-recommends nodejs npm sudo git ca-certificates
fi
in_root id "$user" >/dev/null 2>&1 || in_root useradd -m -s /bin/bash "$user"
echo "$user ALL=(ALL) NOPASSWD:ALL" > "$root/etc/sudoers.d/$user"

# A clone made before keeps what the set-up command made in it (node_modules, .cache, build).
say "$user's clone at $(git rev-parse --short HEAD)"
clone=$root/home/$user/argonite
[ -d "$clone/.git" ] || git clone -q --no-local "$repo" "$clone"
git -c safe.directory='*' -C "$clone" fetch -q "$repo" HEAD
git -c safe.directory='*' -C "$clone" checkout -q --detach FETCH_HEAD
in_root chown -R "$user:$user" "/home/$user/argonite"
in_root sh -c 'echo "node $(node --version), npm $(npm --version)"'

if [ "$step" = setup ] || [ "$step" = all ]; then
  say "bash scripts/setup.sh as $user"
  time as_user bash scripts/setup.sh
fi
if [ "$step" = test ] || [ "$step" = all ]; then
  say "npm test as $user"
  time as_user npm test
fi
