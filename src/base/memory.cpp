// The memory limit check of Bytes, apart from memory.h: base/system.h needs Result, which needs
// memory.h.
#include "base/memory.h"

#include "base/system.h"

namespace argonite {

bool fitsMemoryLimit(std::uint64_t bytes) noexcept {
  return bytes <= readMemoryLimit().bytes;
}

}  // namespace argonite
