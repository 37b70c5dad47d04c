// Calls one block kernel a given number of times, for counting its instructions under an
// emulator: the count with N calls minus the count with 0 calls is N kernel calls, with the
// process start-up and the kernel lookup taken out.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "argon2/kernels.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s KERNEL CALLS\n", argv[0]);
    return 2;
  }
  const std::string_view wanted = argv[1];
  const long calls = std::strtol(argv[2], nullptr, 10);
  argonite::FillBlockFn fill = nullptr;
  for (const argonite::FillBlockKernel& kernel : argonite::supportedKernels()) {
    if (kernel.name == wanted) fill = kernel.fill;
  }
  if (fill == nullptr) {
    std::fprintf(stderr, "kernel %s not supported here\n", argv[1]);
    return 1;
  }
  static argonite::Block a, b, ref;
  for (std::size_t i = 0; i < argonite::kBlockWords; ++i) {
    a.v[i] = 0x9e3779b97f4a7c15ull * (i + 1);
    ref.v[i] = 0xc2b2ae3d27d4eb4full * (i + 7);
  }
  // Alternating with and without XOR, each call's output the next one's input, so no call can
  // be skipped; the two blocks swap roles instead of being copied, so the count is the kernel's.
  argonite::Block* prev = &a;
  argonite::Block* next = &b;
  for (long i = 0; i < calls; ++i) {
    fill(*prev, ref, *next, (i & 1) != 0, nullptr);
    std::swap(prev, next);
  }
  std::printf("%016llx\n", static_cast<unsigned long long>(prev->v[0]));
  return 0;
}
