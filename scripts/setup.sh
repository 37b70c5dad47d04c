#!/usr/bin/env bash
# Sets up a Debian 12 machine for argonite and its tests, builds it and runs a sample.
set -euo pipefail
cd "$(dirname "$0")/.."

# To build; then what `npm test` uses: GoogleTest, the reference library and its command as
# oracles, clang's sanitizers and libFuzzer, valgrind.
packages=(cmake g++ make ninja-build libmimalloc-dev
  libgtest-dev libargon2-dev argon2 binutils clang libclang-rt-14-dev valgrind)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done

if ((${#missing[@]})); then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update && apt-get install -y "${missing[@]}"
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo apt-get update && sudo apt-get install -y "${missing[@]}"
  else
    echo "argonite needs these Debian packages: ${missing[*]}" >&2
    echo "install them as root:  apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

# The cross toolchain and qemu-arm of the 32-bit ARM suite (adds the armhf architecture).
if ! command -v arm-linux-gnueabihf-g++ >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    bash scripts/test-armhf.sh --install-only
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo bash scripts/test-armhf.sh --install-only
  else
    echo "note: without root, the 32-bit ARM suite of npm test is skipped" >&2
    echo "      (as root: bash scripts/test-armhf.sh --install-only)" >&2
  fi
fi

# The cross toolchain, arm64 libraries and qemu-aarch64 of the 64-bit ARM suite (adds the arm64
# architecture).
if ! bash scripts/test-arm64.sh --check; then
  if [ "$(id -u)" -eq 0 ]; then
    bash scripts/test-arm64.sh --install-only
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo bash scripts/test-arm64.sh --install-only
  else
    echo "note: without root, the 64-bit ARM suite of npm test is skipped" >&2
    echo "      (as root: bash scripts/test-arm64.sh --install-only)" >&2
  fi
fi

if ! command -v node >/dev/null; then
  echo "argonite needs Node.js 18 or newer (Debian: apt-get install nodejs npm)" >&2
  exit 1
fi

npm install --no-audit --no-fund
node scripts/demo.js
