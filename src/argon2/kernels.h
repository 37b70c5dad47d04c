// The block kernels this build and CPU can run, and the one in use.
#pragma once

#include <span>
#include <string_view>

#include "argon2/fill_block.h"

namespace argonite {

struct FillBlockKernel {
  std::string_view name;
  FillBlockFn fill;
};

// The kernels this build has and this CPU can run, the portable one first and the preferred
// one last. Tests run each of them on the same inputs.
std::span<const FillBlockKernel> supportedKernels();

// Every kernel this build has, with the dispatcher's verdict on whether this CPU runs it.
struct BuiltKernel {
  FillBlockKernel kernel;
  bool cpuSupports = false;
};
std::span<const BuiltKernel> builtKernels();

// The kernel computeArgon2 uses: chosen once per process (thread-safe), the last of
// supportedKernels(); the portable kernel while no other is supported.
FillBlockFn activeKernel();

}  // namespace argonite
