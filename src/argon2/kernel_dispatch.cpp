#include "argon2/kernels.h"

#include <cstddef>

#include "base/system.h"

namespace argonite {
namespace {

struct Candidate {
  FillBlockKernel kernel;
  bool (*cpuSupports)();  // null: runs everywhere
};

#if defined(__x86_64__) || defined(__i386__)
bool hasSsse3() { return __builtin_cpu_supports("ssse3"); }
bool hasAvx2() { return __builtin_cpu_supports("avx2"); }
bool hasAvx512() { return __builtin_cpu_supports("avx512f"); }
#endif

#if defined(__arm__)
// Optional on 32-bit ARM (Debian's armhf baseline lacks it); the operating system tells.
bool hasNeon() { return systemHasArmNeon(); }
#endif

// In order of preference, lowest first. A SIMD kernel adds its entry here with a CPU test
// (cpuid builtins on x86, src/base/system.h on ARM).
constexpr Candidate kCandidates[] = {
    {{"portable", fillBlockPortable}, nullptr},
#if defined(__x86_64__) || defined(__i386__)
    {{"ssse3", fillBlockSsse3}, hasSsse3},
    {{"avx2", fillBlockAvx2}, hasAvx2},
    {{"avx512", fillBlockAvx512}, hasAvx512},
#endif
#if defined(__arm__)
    {{"neon", fillBlockNeon}, hasNeon},
#endif
};
constexpr std::size_t kCandidateCount = sizeof kCandidates / sizeof kCandidates[0];

struct KernelTable {
  FillBlockKernel kernels[kCandidateCount];
  std::size_t count = 0;
};

const KernelTable& kernelTable() {
  static const KernelTable table = [] {
    KernelTable t{};
    for (const Candidate& candidate : kCandidates) {
      if (candidate.cpuSupports == nullptr || candidate.cpuSupports()) {
        t.kernels[t.count++] = candidate.kernel;
      }
    }
    return t;
  }();
  return table;
}

}  // namespace

std::span<const FillBlockKernel> supportedKernels() {
  const KernelTable& table = kernelTable();
  return {table.kernels, table.count};
}

FillBlockFn activeKernel() {
  static const FillBlockFn chosen = supportedKernels().back().fill;
  return chosen;
}

}  // namespace argonite
