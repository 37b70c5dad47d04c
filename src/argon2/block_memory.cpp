#include "argon2/block_memory.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "argon2/block_area_pool.h"
#include "argon2/block_budget.h"

namespace argonite {

bool blockAreaFits(std::uint64_t blocks, std::uint64_t maxObjectBytes, std::uint64_t backingBytes) {
  if (blocks > maxObjectBytes / kBlockBytes) return false;
  return blocks * kBlockBytes <= backingBytes;
}

bool BlockMemory::allocate(std::uint64_t blocks) {
  // The memory limit is the budget's to judge, beside the other calls running.
  if (!blockAreaFits(blocks, static_cast<std::uint64_t>(PTRDIFF_MAX), UINT64_MAX)) return false;
  const std::size_t bytes = static_cast<std::size_t>(blocks * kBlockBytes);
  if (!reserveBlockMemory(bytes)) return false;
  reserved_ = bytes;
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
  if (area_.blocks != nullptr) return true;
  releaseBlockMemory(std::exchange(reserved_, 0));
  return false;
}

BlockMemory::~BlockMemory() {
  // Pooled first: until the reservation goes, the area counts twice, never not at all.
  poolBlockArea(area_);
  if (reserved_ != 0) releaseBlockMemory(reserved_);
}

}  // namespace argonite
