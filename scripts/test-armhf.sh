#!/usr/bin/env bash
# Cross-builds the core, the native tests and the addon for 32-bit ARM hard-float and runs the
# native tests under qemu-arm: once on qemu's default CPU (NEON: both kernels, compared on the
# sweep), once on a CPU without NEON (the portable kernel alone must be chosen and be right).
#   --install     first install the Debian packages it needs (root; adds the armhf architecture)
#   --build-only  build, run nothing
#   --install-only  install the packages, then stop
# ARGONITE_ARMHF_BUILD sets the build directory (default build-armhf/ in the checkout).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ARGONITE_ARMHF_BUILD:-$root/build-armhf}"
jobs="$(nproc)"

packages_host=(g++-arm-linux-gnueabihf qemu-user cmake ninja-build binutils)
packages_armhf=(libmimalloc-dev:armhf libgtest-dev:armhf libargon2-dev:armhf libstdc++6:armhf)

install=0
build_only=0
install_only=0
for arg in "$@"; do
  case "$arg" in
    --install) install=1 ;;
    --build-only) build_only=1 ;;
    --install-only) install=1 install_only=1 ;;
    *) echo "test-armhf: unknown option $arg" >&2; exit 2 ;;
  esac
done

if ((install)); then
  dpkg --print-foreign-architectures | grep -qx armhf || dpkg --add-architecture armhf
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${packages_host[@]}" "${packages_armhf[@]}"
  ((install_only)) && exit 0
fi

for package in "${packages_host[@]}" "${packages_armhf[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
    echo "test-armhf: $package is missing; run: scripts/test-armhf.sh --install (as root)" >&2
    exit 1
  fi
done

step() { printf '\n== armhf: %s\n' "$*"; }

step "configure and build in $build"
generator=()
[[ -f "$build/CMakeCache.txt" ]] || generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DARGONITE_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-armhf.cmake" \
  -DARGONITE_ADDON_DIR="$build/addon" -DARGONITE_TEST_ADDON_DIR="$build/addon-test"
cmake --build "$build" --parallel "$jobs"
((build_only)) && exit 0

native="$build/test/native/native_tests"
readelf -h "$native" | grep -q 'Machine: *ARM$' || { echo "test-armhf: $native is not ARM" >&2; exit 1; }

# The sweep's own check fails when a kernel the CPU runs is missing from it; on top, NEON must
# take part on qemu's default CPU and stay out on a CPU without it.
swept() {  # the kernels in the sweep, as the native tests print them (on stderr here)
  local out
  out="$(qemu-arm "$@" "$native" --gtest_brief=1 --gtest_filter='KernelSweep.*')"
  printf '%s\n' "$out" >&2
  sed -n 's/^kernels in the sweep: \([^;]*\);.*/\1/p' <<< "$out"
}
step "kernels on qemu's default CPU (NEON)"
[[ " $(swept) " == *" neon "* ]] || { echo "test-armhf: no NEON kernel under test" >&2; exit 1; }
step "kernels on cortex-r5f (no NEON)"
if [[ " $(swept -cpu cortex-r5f) " == *" neon "* ]]; then
  echo "test-armhf: NEON kernel offered on a CPU without NEON" >&2
  exit 1
fi

step "native tests under qemu-arm (default CPU)"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

step "native test binary under qemu-arm -cpu cortex-r5f (no NEON)"
qemu-arm -cpu cortex-r5f "$native"
