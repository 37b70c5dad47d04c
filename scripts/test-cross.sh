#!/usr/bin/env bash
# Cross-builds the core and the native tests for one target, warnings as errors, and runs the
# tests under the target's emulator:
#   armhf  32-bit ARM hard-float (also the addon), under qemu-arm: the kernel sweep on qemu's
#          default CPU (NEON must take part) and on a Cortex-R5F (no NEON: it must stay out),
#          then every test on the default CPU and the whole binary again on the Cortex-R5F
#   arm64  64-bit ARM (also the addon), under qemu-aarch64: every test on qemu's default CPU,
#          then the kernel sweep on -cpu max (every extension qemu has) and on a Cortex-A53 (the
#          base ARMv8.0 instruction set)
#   ppc64le  64-bit little-endian POWER, under qemu-ppc64le; s390x  IBM Z (big-endian), under
#          qemu-s390x: both against the cross packages' root in /usr/<triple> (Debian's archive
#          has no multiarch C library for them at the host's version), every test on qemu's
#          default CPU, then the kernel sweep, RFC vectors and seeded sweep on one more CPU
#   win64  Windows x64 (mingw-w64, posix threads), under wine64; win32  Windows x86, under wine32
# Every target's native tests must give this machine's digest of the seeded sweep of whole hashes.
# Where Debian has no multiarch GoogleTest and mimalloc for a target (ppc64le, s390x, win64, win32),
# GoogleTest is built from Debian's sources into .cache/gtest/<target> and static mimalloc comes
# from scripts/mimalloc.sh; the suites that need the reference library are left out there.
# Usage: scripts/test-cross.sh TARGET [OPTION]
#   --install       first install the Debian packages it needs (root; adds the architecture)
#   --install-only  install the packages, then stop
#   --check         exit 0 when the packages are installed, 1 when not; build nothing
#   --build-only    build, run nothing
# ARGONITE_CROSS_BUILD sets the build directory (default build-TARGET/ in the checkout).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:-}"
shift || true
cache="$root/.cache"
jobs="$(nproc)"
((jobs > 4)) && jobs=4

fail() { echo "test-cross $target: $*" >&2; exit 1; }

case "$target" in
  armhf)
    arch=armhf machine=ARM
    packages=(g++-arm-linux-gnueabihf qemu-user cmake ninja-build binutils
      libmimalloc-dev:armhf libgtest-dev:armhf libargon2-dev:armhf libstdc++6:armhf)
    configure=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-armhf.cmake") ;;
  arm64)
    arch=arm64 machine=AArch64
    packages=(g++-aarch64-linux-gnu qemu-user cmake ninja-build binutils
      libmimalloc-dev:arm64 libgtest-dev:arm64 libargon2-dev:arm64 libstdc++6:arm64)
    configure=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-arm64.cmake") ;;
  ppc64le | s390x)
    arch='' prebuilt="linux-$([[ "$target" == ppc64le ]] && echo ppc64 || echo s390x)"
    triple="$([[ "$target" == ppc64le ]] && echo powerpc64le-linux-gnu || echo s390x-linux-gnu)"
    machine="$([[ "$target" == ppc64le ]] && echo 'PowerPC64' || echo 'IBM S/390')"
    packages=("g++-$triple" qemu-user googletest cmake ninja-build dpkg-dev)
    gtest="$cache/gtest/$prebuilt"
    toolchain="$root/cmake/toolchain-$target.cmake"
    configure=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DARGONITE_ORACLE_TESTS=OFF
      -DARGONITE_MIMALLOC_PREFIX="$cache/mimalloc/$prebuilt" -DGTest_DIR="$gtest/lib/cmake/GTest") ;;
  win64 | win32)
    arch='' machine=''
    # googletest: the sources GoogleTest is built from; dpkg-dev: mimalloc's source package.
    if [[ "$target" == win64 ]]; then
      prebuilt=win32-x64 wine=/usr/lib/wine/wine64
      packages=(g++-mingw-w64-x86-64-posix wine64 googletest cmake ninja-build dpkg-dev)
    else
      # wine32's loader (the i386 architecture), in the same prefix.
      arch=i386 prebuilt=win32-ia32 wine=/usr/lib/wine/wine
      packages=(g++-mingw-w64-i686-posix wine64 wine32:i386 googletest cmake ninja-build dpkg-dev)
    fi
    gtest="$cache/gtest/$prebuilt"
    toolchain="$root/cmake/toolchain-$target.cmake"
    configure=(-DCMAKE_TOOLCHAIN_FILE="$toolchain"
      -DARGONITE_ORACLE_TESTS=OFF -DARGONITE_ADDON=OFF
      -DARGONITE_MIMALLOC_PREFIX="$cache/mimalloc/$prebuilt" -DGTest_DIR="$gtest/lib/cmake/GTest") ;;
  *) echo "usage: $0 armhf|arm64|ppc64le|s390x|win64|win32 [--install | --install-only | --check | --build-only]" >&2
     exit 2 ;;
esac
build="${ARGONITE_CROSS_BUILD:-$root/build-$target}"
# The addons go beside the tests, not over this machine's own in build/.
[[ "$target" == win* ]] ||
  configure+=(-DARGONITE_ADDON_DIR="$build/addon" -DARGONITE_TEST_ADDON_DIR="$build/addon-test")

install=0 install_only=0 check=0 build_only=0
for arg in "$@"; do
  case "$arg" in
    --install) install=1 ;;
    --install-only) install=1 install_only=1 ;;
    --check) check=1 ;;
    --build-only) build_only=1 ;;
    *) echo "test-cross $target: unknown option $arg" >&2; exit 2 ;;
  esac
done

if ((install)); then
  if [[ -n "$arch" ]]; then
    dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch"
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${packages[@]}"
  ((install_only)) && exit 0
fi

for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
    ((check)) && exit 1
    fail "$package is missing; run: scripts/test-cross.sh $target --install (as root)"
  fi
done
((check)) && exit 0

step() { printf '\n== %s: %s\n' "$target" "$*"; }

# What a target without multiarch libraries needs beyond Debian's packages, each made once.
if [[ -n "${gtest:-}" ]]; then
  if [[ ! -f "$gtest/.built" ]]; then
    step "GoogleTest for $target into ${gtest#"$root"/}"
    rm -rf "$gtest" "$cache/gtest/build-$prebuilt"
    cmake -S /usr/src/googletest -B "$cache/gtest/build-$prebuilt" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$gtest" \
      -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF >/dev/null
    cmake --build "$cache/gtest/build-$prebuilt" --target install >/dev/null
    touch "$gtest/.built"
  fi
  bash "$root/scripts/mimalloc.sh" "$prebuilt"
fi

step "configure and build in $build"
generator=()
[[ -f "$build/CMakeCache.txt" ]] || generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DARGONITE_WERROR=ON \
  "${configure[@]}"
cmake --build "$build" --parallel "$jobs"
((build_only)) && exit 0

native="$build/test/native/native_tests"
if [[ -n "$machine" ]]; then
  readelf -h "$native" | grep -q "Machine: *$machine\$" || fail "$native is not $machine"
fi

# The multiarch loader and libraries under /: with the cross toolchain's own root
# (-L /usr/<triple>) threaded programs hang at their first thread under qemu-user 7.2.
# POWER and IBM Z: the cross packages' root, where threads do run.
qemu() {  # CPU|default PROGRAM ARGS...
  local cpu=$1 emulator sysroot=/
  shift
  case "$target" in
    armhf) emulator=qemu-arm ;;
    arm64) emulator=qemu-aarch64 ;;
    *) emulator="qemu-$target" sysroot="/usr/$triple" ;;
  esac
  if [[ "$cpu" == default ]]; then timeout 600 "$emulator" -L "$sysroot" "$@"
  else timeout 600 "$emulator" -L "$sysroot" -cpu "$cpu" "$@"
  fi
}

# The kernels in the sweep, as the native tests print them (the output itself on stderr); fails
# when the sweep does.
swept() {  # CPU
  local out status=0
  out="$(qemu "$1" "$native" --gtest_brief=1 --gtest_filter='KernelSweep.*')" || status=$?
  printf '%s\n' "$out" >&2
  ((status == 0)) || return "$status"
  sed -n 's/^kernels in the sweep: \([^;]*\);.*/\1/p' <<< "$out"
}

# The seeded sweep's digest from this machine's own build, which every target must match.
step "the seeded sweep's digest on this machine (node scripts/build.js)"
node "$root/scripts/build.js" >/dev/null
host="$("$root/build/cmake/test/native/native_tests" --gtest_brief=1 --gtest_filter='SeededSweep.*')" ||
  { printf '%s\n' "$host" >&2; fail "the seeded sweep failed on this machine"; }
ARGONITE_SWEEP_DIGEST="$(sed -n 's/^seeded sweep digest: //p' <<< "$host")"
[[ -n "$ARGONITE_SWEEP_DIGEST" ]] || fail "no seeded sweep digest from this machine"
echo "seeded sweep digest: $ARGONITE_SWEEP_DIGEST"
export ARGONITE_SWEEP_DIGEST

case "$target" in
  armhf)
    # The sweep's own check fails when a kernel the CPU runs is missing from it; on top, NEON
    # must take part on qemu's default CPU and stay out on a CPU without it.
    step "kernels on qemu's default CPU (NEON)"
    kernels="$(swept default)" || fail "kernel sweep failed on qemu's default CPU"
    [[ " $kernels " == *" neon "* ]] || fail "no NEON kernel under test"
    step "kernels on cortex-r5f (no NEON)"
    kernels="$(swept cortex-r5f)" || fail "kernel sweep failed on cortex-r5f"
    [[ " $kernels " != *" neon "* ]] || fail "NEON kernel offered on a CPU without NEON"
    step "native tests under qemu-arm (default CPU)"
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
    step "native test binary under qemu-arm -cpu cortex-r5f (no NEON)"
    qemu cortex-r5f "$native" ;;
  arm64)
    step "native tests under qemu-aarch64 (default CPU)"
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
    # The sweep's own check fails when a kernel this CPU runs is missing; print what took part.
    for cpu in max cortex-a53; do
      step "kernel sweep on -cpu $cpu"
      qemu "$cpu" "$native" --gtest_brief=1 --gtest_filter='KernelSweep.*:EveryKernel/*:Argon2RfcVectors.*'
    done ;;
  ppc64le | s390x)
    step "native tests under qemu-$target (default CPU)"
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
    # One kernel (the portable one) on either; the byte order shows in the RFC vectors and in
    # the seeded sweep's whole hashes. Once more on POWER8, Debian's ppc64el baseline, and on
    # every IBM Z feature qemu has (its named models ask for facilities it does not emulate).
    cpu="$([[ "$target" == ppc64le ]] && echo power8 || echo max)"
    step "kernel sweep on -cpu $cpu"
    qemu "$cpu" "$native" --gtest_brief=1 --gtest_filter='KernelSweep.*:EveryKernel/*:Argon2RfcVectors.*:SeededSweep.*' ;;
  win64 | win32)
    export WINEPREFIX="$cache/wine" WINEDEBUG=-all
    if [[ ! -f "$WINEPREFIX/.argonite-win10" ]]; then
      step "wine prefix in ${WINEPREFIX#"$root"/} (Windows 10)"
      mkdir -p "$WINEPREFIX"
      timeout 300 /usr/lib/wine/wine64 winecfg /v win10 >/dev/null 2>&1
      touch "$WINEPREFIX/.argonite-win10"
    fi
    step "native tests under $(basename "$wine")"
    # One wine process for the whole binary: a wine start per test would take most of the time.
    log="$build/native_tests.log"
    timeout 1200 "$wine" "$native.exe" > "$log" 2>&1 || { cat "$log"; exit 1; }
    grep -E "^(kernels in the sweep|seeded sweep digest): " "$log" || true
    grep -E "^\[(==========|  PASSED  |  FAILED  |  SKIPPED  )\] [0-9]+ tests?" "$log" ;;
esac
