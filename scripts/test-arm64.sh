#!/usr/bin/env bash
# Cross-builds the core, the native tests and the addon for 64-bit ARM and runs the native tests
# under qemu-aarch64: all of them on qemu's default CPU, then the kernel sweep again on -cpu max
# (every extension qemu has) and on a Cortex-A53 (the base ARMv8.0 instruction set), where the
# NEON kernel must run just the same.
#   --install       first install the Debian packages it needs (root; adds the arm64 architecture)
#   --install-only  install the packages, then stop
#   --check         exit 0 when the packages are installed, 1 when not; build nothing
#   --build-only    build, run nothing
# ARGONITE_ARM64_BUILD sets the build directory (default build-arm64/ in the checkout).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ARGONITE_ARM64_BUILD:-$root/build-arm64}"
jobs="$(nproc)"

packages_host=(g++-aarch64-linux-gnu qemu-user cmake ninja-build binutils)
packages_arm64=(libmimalloc-dev:arm64 libgtest-dev:arm64 libargon2-dev:arm64 libstdc++6:arm64)

install=0
install_only=0
check=0
build_only=0
for arg in "$@"; do
  case "$arg" in
    --install) install=1 ;;
    --install-only) install=1 install_only=1 ;;
    --check) check=1 ;;
    --build-only) build_only=1 ;;
    *) echo "test-arm64: unknown option $arg" >&2; exit 2 ;;
  esac
done

if ((install)); then
  dpkg --print-foreign-architectures | grep -qx arm64 || dpkg --add-architecture arm64
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${packages_host[@]}" "${packages_arm64[@]}"
  ((install_only)) && exit 0
fi

for package in "${packages_host[@]}" "${packages_arm64[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
    ((check)) && exit 1
    echo "test-arm64: $package is missing; run: scripts/test-arm64.sh --install (as root)" >&2
    exit 1
  fi
done
((check)) && exit 0

step() { printf '\n== arm64: %s\n' "$*"; }

step "configure and build in $build"
generator=()
[[ -f "$build/CMakeCache.txt" ]] || generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-arm64.cmake" \
  -DARGONITE_ADDON_DIR="$build/addon" -DARGONITE_TEST_ADDON_DIR="$build/addon-test"
cmake --build "$build" --parallel "$jobs"
((build_only)) && exit 0

native="$build/test/native/native_tests"
readelf -h "$native" | grep -q 'Machine: *AArch64$' ||
  { echo "test-arm64: $native is not AArch64" >&2; exit 1; }

# The multiarch loader and libraries under /: with the cross toolchain's own root
# (-L /usr/aarch64-linux-gnu) qemu-aarch64 7.2 hangs at the tests' first thread.
emulate() { timeout 600 qemu-aarch64 -L / "$@"; }

step "native tests under qemu-aarch64 (default CPU)"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600

# The sweep's own check fails when a kernel this CPU runs is missing; print what took part.
for cpu in max cortex-a53; do
  step "kernel sweep on -cpu $cpu"
  emulate -cpu "$cpu" "$native" --gtest_brief=1 \
    --gtest_filter='KernelSweep.*:EveryKernel/*:Argon2RfcVectors.*'
done
