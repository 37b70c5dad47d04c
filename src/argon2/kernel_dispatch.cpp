// The block kernels this build has, those this CPU runs, and the one that runs (the last,
// the widest), picked once.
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
[[maybe_unused]] bool hasSsse3() {
  return __builtin_cpu_supports("ssse3");
}
[[maybe_unused]] bool hasAvx2() {
  return __builtin_cpu_supports("avx2");
}
[[maybe_unused]] bool hasAvx512() {
  return __builtin_cpu_supports("avx512f");
}
#endif

#if defined(__arm__)
// Optional on 32-bit ARM (Debian's armhf baseline lacks it); the operating system tells.
[[maybe_unused]] bool hasNeon() {
  return systemHasArmNeon();
}
#endif

// In order of preference, lowest first: the kernels this build has (cmake/sources.cmake defines
// ARGONITE_KERNEL_<NAME>). A SIMD kernel adds its entry here with a CPU test (cpuid builtins on
// x86, src/base/system.h on ARM), or none where its instruction set is always there.
constexpr Candidate kCandidates[] = {
    {{"portable", fillBlockPortable}, nullptr},
#if defined(ARGONITE_KERNEL_SSSE3)
    {{"ssse3", fillBlockSsse3}, hasSsse3},
#endif
#if defined(ARGONITE_KERNEL_AVX2)
    {{"avx2", fillBlockAvx2}, hasAvx2},
#endif
#if defined(ARGONITE_KERNEL_AVX512)
    {{"avx512", fillBlockAvx512}, hasAvx512},
#endif
#if defined(ARGONITE_KERNEL_NEON)
    {{"neon", fillBlockNeon}, hasNeon},
#endif
#if defined(ARGONITE_KERNEL_NEON64)
    {{"neon64", fillBlockNeon64}, nullptr},
#endif
#if defined(ARGONITE_KERNEL_SIMD128)
    {{"simd128", fillBlockSimd128}, nullptr},
#endif
};
constexpr std::size_t kCandidateCount = sizeof kCandidates / sizeof kCandidates[0];

struct KernelTable {
  FillBlockKernel kernels[kCandidateCount];
  std::size_t count = 0;
  BuiltKernel built[kCandidateCount];
};

const KernelTable& kernelTable() {
  static const KernelTable table = [] {
    KernelTable t{};
    for (std::size_t i = 0; i < kCandidateCount; ++i) {
      const Candidate& candidate = kCandidates[i];
      const bool runs = candidate.cpuSupports == nullptr || candidate.cpuSupports();
      t.built[i] = {candidate.kernel, runs};
      if (runs) t.kernels[t.count++] = candidate.kernel;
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

std::span<const BuiltKernel> builtKernels() {
  return kernelTable().built;
}

FillBlockFn activeKernel() {
  static const FillBlockFn chosen = supportedKernels().back().fill;
  return chosen;
}

}  // namespace argonite
