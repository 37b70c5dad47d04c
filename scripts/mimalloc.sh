#!/usr/bin/env bash
# Builds mimalloc as a static, position-independent library for each target, from Debian's
# `mimalloc` source package, into .cache/mimalloc/<target>/ (a CMake prefix). The source comes
# from the deb-src side of the mirror this machine's apt sources already name, through a private
# apt configuration in .cache/apt (the system's apt setup is left as it is).
#   scripts/mimalloc.sh [TARGET...]   targets: linux-x64 linux-arm64 linux-arm win32-x64
#                                     linux-ppc64 linux-s390x win32-ia32
#                                     linux-x64-musl linux-arm64-musl
#                                     (default: every target of scripts/targets.json)
# Prints nothing but errors when a target is already built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache="$root/.cache"
src="$cache/mimalloc/src"

fail() { echo "mimalloc: $*" >&2; exit 1; }

# The archive's URI and the release of this machine, from deb822 or one-line sources.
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
    END { if (found) print found, suite }' "${files[@]}"
}

fetch() {
  local apt="$cache/apt" uri suite
  read -r uri suite < <(mirror) || fail "no Debian source in the apt configuration"
  mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$apt/parts" "$cache/mimalloc"
  printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s %s main\n' \
    "$uri" "$suite" > "$apt/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt" -o APT::Sandbox::User=root)
  apt-get "${opts[@]}" update -qq
  rm -rf "$cache/mimalloc/download" && mkdir -p "$cache/mimalloc/download"
  (cd "$cache/mimalloc/download" && apt-get "${opts[@]}" source --download-only -qq mimalloc)
  command -v dpkg-source >/dev/null || fail "dpkg-source is missing (apt-get install dpkg-dev)"
  rm -rf "$src.tmp"
  dpkg-source --no-check -x "$cache"/mimalloc/download/mimalloc_*.dsc "$src.tmp" >/dev/null
  mv "$src.tmp" "$src"
}

toolchain() {
  case "$1" in
    linux-x64) ;;
    linux-arm64) echo "$root/cmake/toolchain-arm64.cmake" ;;
    linux-arm) echo "$root/cmake/toolchain-armhf.cmake" ;;
    linux-ppc64) echo "$root/cmake/toolchain-ppc64le.cmake" ;;
    linux-s390x) echo "$root/cmake/toolchain-s390x.cmake" ;;
    win32-x64) echo "$root/cmake/toolchain-win64.cmake" ;;
    win32-ia32) echo "$root/cmake/toolchain-win32.cmake" ;;
    linux-x64-musl | linux-arm64-musl) echo "$root/cmake/toolchain-clang.cmake" ;;
    *) fail "unknown target $1" ;;
  esac
}

# musl: clang for the triple over Debian's musl-dev (cmake/toolchain-clang.cmake).
triple() {
  case "$1" in
    linux-x64-musl) echo x86_64-linux-musl ;;
    linux-arm64-musl) echo aarch64-linux-musl ;;
  esac
}

build() {
  local target="$1" prefix="$cache/mimalloc/$target" build="$cache/mimalloc/build-$target"
  local version
  version="$(cat "$src/.argonite-version" 2>/dev/null || basename "$(dirname "$src")")"
  [[ -f "$prefix/.built" && "$(cat "$prefix/.built")" == "$version" ]] && return 0
  local args=(-S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
    -DMI_BUILD_SHARED=OFF -DMI_BUILD_STATIC=ON -DMI_BUILD_OBJECT=OFF -DMI_BUILD_TESTS=OFF
    -DMI_INSTALL_TOPLEVEL=ON -DCMAKE_POSITION_INDEPENDENT_CODE=ON
    # Only the module's own calls go to mimalloc: malloc and operator new stay the host's.
    -DMI_OVERRIDE=OFF
    # The addon is dlopen'ed: initial-exec TLS would need room in the static TLS block.
    -DMI_LOCAL_DYNAMIC_TLS=ON)
  local file
  file="$(toolchain "$target")"
  [[ -n "$file" ]] && args+=(-DCMAKE_TOOLCHAIN_FILE="$file")
  [[ -n "$(triple "$target")" ]] && args+=(-DARGONITE_TARGET_TRIPLE="$(triple "$target")")
  command -v ninja >/dev/null && args+=(-G Ninja)
  rm -rf "$build" "$prefix"
  cmake "${args[@]}" >"$cache/mimalloc/build-$target.log" 2>&1 ||
    { cat "$cache/mimalloc/build-$target.log" >&2; fail "configure for $target failed"; }
  cmake --build "$build" --target install >>"$cache/mimalloc/build-$target.log" 2>&1 ||
    { cat "$cache/mimalloc/build-$target.log" >&2; fail "build for $target failed"; }
  # Its licence travels with the binaries it is linked into.
  cp "$src/LICENSE" "$prefix/LICENSE"
  echo "$version" > "$prefix/.built"
  echo "mimalloc: built for $target in ${prefix#"$root"/}"
}

if [[ ! -f "$src/CMakeLists.txt" ]]; then
  fetch
  # The source package's version names the build, so a newer package rebuilds every target.
  basename "$cache"/mimalloc/download/mimalloc_*.dsc .dsc > "$src/.argonite-version"
fi
targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(node -p "require('$root/scripts/targets.json').join('\n')")
fi
for target in "${targets[@]}"; do build "$target"; done
