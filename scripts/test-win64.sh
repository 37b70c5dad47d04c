#!/usr/bin/env bash
# Cross-builds the core and the native tests for Windows x64 (mingw-w64, posix threads) and
# runs them under wine64. GoogleTest is built for the target from Debian's googletest sources
# into .cache/gtest/win32-x64; the suites that need the reference library are left out (there
# is no Windows build of it here).
#   --build-only  build, run nothing
# ARGONITE_WIN64_BUILD sets the build directory (default build-win64/ in the checkout).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ARGONITE_WIN64_BUILD:-$root/build-win64}"
cache="$root/.cache"
toolchain="$root/cmake/toolchain-win64.cmake"
export WINEPREFIX="$cache/wine" WINEDEBUG=-all

step() { printf '\n== win64: %s\n' "$*"; }
for tool in x86_64-w64-mingw32-g++-posix /usr/lib/wine/wine64; do
  command -v "$tool" >/dev/null || { echo "test-win64: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
[[ -d /usr/src/googletest ]] || { echo "test-win64: /usr/src/googletest is missing (googletest)" >&2; exit 1; }

gtest="$cache/gtest/win32-x64"
if [[ ! -f "$gtest/.built" ]]; then
  step "GoogleTest for Windows into ${gtest#"$root"/}"
  rm -rf "$gtest" "$cache/gtest/build-win32-x64"
  cmake -S /usr/src/googletest -B "$cache/gtest/build-win32-x64" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$gtest" -DBUILD_GMOCK=OFF \
    -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$cache/gtest/build-win32-x64" --target install >/dev/null
  touch "$gtest/.built"
fi
bash "$root/scripts/mimalloc.sh" win32-x64

if [[ ! -f "$WINEPREFIX/.argonite-win10" ]]; then
  step "wine prefix in ${WINEPREFIX#"$root"/} (Windows 10)"
  mkdir -p "$WINEPREFIX"
  /usr/lib/wine/wine64 winecfg /v win10 >/dev/null 2>&1
  touch "$WINEPREFIX/.argonite-win10"
fi

step "configure and build in $build"
generator=()
[[ -f "$build/CMakeCache.txt" ]] || generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DARGONITE_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DARGONITE_ORACLE_TESTS=OFF -DARGONITE_ADDON=OFF \
  -DARGONITE_MIMALLOC_PREFIX="$cache/mimalloc/win32-x64" -DGTest_DIR="$gtest/lib/cmake/GTest"
cmake --build "$build" --parallel "$(nproc)"
[[ "${1:-}" == "--build-only" ]] && exit 0

step "native tests under wine64"
# One wine process for the whole binary: a wine start per test would take most of the time.
out="$build/native_tests.log"
/usr/lib/wine/wine64 "$build/test/native/native_tests.exe" > "$out" 2>&1 || { cat "$out"; exit 1; }
grep -E "^\[(==========|  PASSED  |  FAILED  |  SKIPPED  )\] [0-9]+ tests?" "$out"
