// The block kernels the build compiled that this CPU runs, asked of the CPU here rather than of
// the dispatcher, so that the tests force every such kernel whatever the dispatcher would pick.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__arm__) && defined(__linux__)
#include <sys/auxv.h>
#endif

#include "argon2/kernels.h"

namespace argonite::testing {

// The names the build compiled, "portable" first (ARGONITE_BUILT_KERNELS comes from
// cmake/sources.cmake: "a,b,c").
inline std::vector<std::string> namesIn(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    names.emplace_back(list.substr(0, comma));
    list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
  }
  return names;
}

inline std::vector<std::string> builtKernelNames() {
  std::vector<std::string> names = {"portable"};
  for (std::string& name : namesIn(ARGONITE_BUILT_KERNELS)) names.push_back(std::move(name));
  return names;
}

// Whether this CPU runs the kernel of that name; nullopt for a name this file has no check for
// (a new kernel needs one here).
inline std::optional<bool> cpuRunsKernel(std::string_view name) {
  if (name == "portable") return true;
#if defined(__x86_64__) || defined(__i386__)
  if (name == "ssse3") return __builtin_cpu_supports("ssse3") != 0;
  if (name == "avx2") return __builtin_cpu_supports("avx2") != 0;
  if (name == "avx512") return __builtin_cpu_supports("avx512f") != 0;
#endif
#if defined(__aarch64__)
  if (name == "neon64") return true;  // in the base architecture
#endif
#if defined(__arm__) && defined(__linux__)
  if (name == "neon") return (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0;
#endif
  return std::nullopt;
}

// The dispatcher's entry for a built kernel, whatever its verdict; null if it has none.
inline const FillBlockKernel* builtKernelNamed(std::string_view name) {
  for (const BuiltKernel& built : builtKernels()) {
    if (built.kernel.name == name) return &built.kernel;
  }
  return nullptr;
}

// Every built kernel this CPU runs, in the build's order (the preferred one last).
inline std::vector<FillBlockKernel> kernelsThisCpuRuns() {
  std::vector<FillBlockKernel> kernels;
  for (const std::string& name : builtKernelNames()) {
    const FillBlockKernel* kernel = builtKernelNamed(name);
    if (kernel != nullptr && cpuRunsKernel(name).value_or(false)) kernels.push_back(*kernel);
  }
  return kernels;
}

}  // namespace argonite::testing
