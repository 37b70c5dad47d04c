#include "argon2/block_memory.h"

#include <cstddef>
#include <cstdint>

#include "argon2/block_area_pool.h"
#include "base/system.h"

namespace argonite {

bool blockAreaFits(std::uint64_t blocks, std::uint64_t maxObjectBytes, std::uint64_t backingBytes) {
  if (blocks > maxObjectBytes / kBlockBytes) return false;
  return blocks * kBlockBytes <= backingBytes;
}

bool BlockMemory::allocate(std::uint64_t blocks) {
  if (!blockAreaFits(blocks, static_cast<std::uint64_t>(PTRDIFF_MAX), readMemoryLimit().bytes)) {
    return false;
  }
  const std::size_t bytes = static_cast<std::size_t>(blocks * kBlockBytes);
  area_ = takePooledBlockArea(bytes);
  if (area_.blocks == nullptr) {
    makeRoomForBlockArea(bytes);
    area_ = allocateBlockArea(bytes);
  }
  if (area_.blocks == nullptr) {
    // Pooled areas of other sizes may be what stands in the way.
    releaseIdleBlockAreas({});
    area_ = allocateBlockArea(bytes);
  }
  return area_.blocks != nullptr;
}

BlockMemory::~BlockMemory() {
  poolBlockArea(area_);
}

}  // namespace argonite
