#!/usr/bin/env bash
# Instructions per block-kernel call on ARM, counted by qemu itself: with one guest instruction
# per translation block (-one-insn-per-tb, called -singlestep before qemu 8.1) and -d nochain,exec
# logging each block executed, the number of log lines is the number of instructions run. A run
# of N calls minus a run of M calls gives N - M calls with start-up and lookup cancelled.
# Emulated counts, not cycles.
#   bench/kernel-insn-count.sh armhf|arm64 [CALLS]
# Builds with scripts/test-cross.sh (the same build directory, ARGONITE_CROSS_BUILD).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
arch="${1:-}"
low=10
high="${2:-100}"

case "$arch" in
  armhf) cxx=arm-linux-gnueabihf-g++ qemu=qemu-arm kernels=(portable neon) ;;
  arm64) cxx=aarch64-linux-gnu-g++ qemu=qemu-aarch64 kernels=(portable neon64) ;;
  *) echo "usage: $0 armhf|arm64 [CALLS]" >&2; exit 2 ;;
esac

build="${ARGONITE_CROSS_BUILD:-$root/build-$arch}"
bash "$root/scripts/test-cross.sh" "$arch" --build-only > /dev/null
program="$build/kernel_calls"
"$cxx" -std=c++20 -O2 -Wall -Wextra -Werror -I"$root/src" "$root/bench/kernel_calls.cpp" \
  "$build/libargonite_core.a" -lmimalloc -o "$program"

one_insn=-singlestep
"$qemu" -h | grep -q -- '-one-insn-per-tb' && one_insn=-one-insn-per-tb

count() {  # KERNEL CALLS
  "$qemu" -L / "$one_insn" -d nochain,exec -D /dev/stdout "$program" "$1" "$2" | grep -c '^Trace'
}

printf '%-9s %12s\n' kernel 'insns/call'
for kernel in "${kernels[@]}"; do
  a="$(count "$kernel" "$low")"
  b="$(count "$kernel" "$high")"
  printf '%-9s %12s\n' "$kernel" "$(( (b - a) / (high - low) ))"
done
