#!/usr/bin/env bash
# Makes .cache/musl-host/<arch>/ for running Bun's musl builds on this Debian system through its
# musl loader (Debian's `musl` package, /lib/ld-musl-<arch>.so.1): Bun needs a libstdc++.so.6
# for musl, which Debian lacks. A copy of Debian's glibc libstdc++.so.6 and libgcc_s.so.1 without
# their need of glibc's loader, plus a small library for the glibc-only functions they call
# (test/platforms/glibc_shim.c), on LD_LIBRARY_PATH, is enough for the test suites.
#   scripts/musl-host.sh x86_64|aarch64     prints the directory for LD_LIBRARY_PATH
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
arch="$1"
case "$arch" in
  x86_64) glibc_loader=ld-linux-x86-64.so.2 ;;
  aarch64) glibc_loader=ld-linux-aarch64.so.1 ;;
  *) echo "musl-host: unknown architecture $arch" >&2; exit 2 ;;
esac
triple="$arch-linux-musl"
gnu="/usr/lib/$arch-linux-gnu"
dir="$repo/.cache/musl-host/$arch"
for need in "/lib/ld-musl-$arch.so.1" "/usr/lib/$triple/libc.so" "$gnu/libstdc++.so.6" "$gnu/libgcc_s.so.1"; do
  [[ -e "$need" ]] || { echo "musl-host: $need missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
command -v patchelf >/dev/null || { echo "musl-host: patchelf missing" >&2; exit 1; }
shim="$repo/test/platforms/glibc_shim.c"
if [[ ! -f "$dir/.ready" || "$shim" -nt "$dir/.ready" ]]; then
  rm -rf "$dir" && mkdir -p "$dir"
  # Alpine's name for the C library, which Bun and the addon need.
  cp "/usr/lib/$triple/libc.so" "$dir/libc.musl-$arch.so.1"
  patchelf --set-soname "libc.musl-$arch.so.1" "$dir/libc.musl-$arch.so.1"
  clang-19 --target="$triple" -nostdlibinc -isystem "/usr/include/$triple" -O2 -fPIC -shared -nostdlib \
    -fuse-ld=lld-19 -Wl,-soname,libglibc-shim.so "$shim" "$dir/libc.musl-$arch.so.1" -o "$dir/libglibc-shim.so"
  for lib in libstdc++.so.6 libgcc_s.so.1; do
    cp "$gnu/$lib" "$dir/$lib"
    patchelf --remove-needed "$glibc_loader" "$dir/$lib"
    patchelf --add-needed libglibc-shim.so "$dir/$lib"
  done
  touch "$dir/.ready"
fi
echo "$dir"
