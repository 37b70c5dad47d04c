// One call's blocks, drawn on its lease from the pool or the system, and the lease itself.
#include "blocks/block_memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/memory.h"
#include "blocks/admission.h"
#include "blocks/idle_pool.h"

namespace argonite {

bool blockAreaFits(std::uint64_t blocks, std::uint64_t maxObjectBytes, std::uint64_t backingBytes) {
  if (blocks > maxObjectBytes / kBlockBytes) return false;
  return blocks * kBlockBytes <= backingBytes;
}

bool BlockMemory::allocate(MemoryLease& lease, std::uint64_t blocks) {
  // The memory limit is the budget's to judge, beside the other calls running.
  if (!blockAreaFits(blocks, static_cast<std::uint64_t>(PTRDIFF_MAX), UINT64_MAX)) return false;
  const std::size_t bytes = static_cast<std::size_t>(blocks * kBlockBytes);
  if (!lease.admitted() || bytes > lease.claim_->heldBlocks) return false;
  claim_ = lease.claim_;
  area_ = takePooledBlockArea(bytes);
  if (area_.blocks != nullptr) {
    touchClaim(*claim_, bytes);
  } else {
    makeRoomForBlockArea(bytes);
    area_ = allocateBlockArea(bytes);
    if (area_.blocks == nullptr) {
      // Pooled areas of other sizes may be what stands in the way.
      releaseIdleBlockAreas({});
      area_ = allocateBlockArea(bytes);
    }
    if (area_.blocks == nullptr) {
      releaseClaimBlocks(*std::exchange(claim_, nullptr));
      return false;
    }
    faultIn();
  }
  return true;
}

// A piece at a time, each counted as touched once resident: while a large area faults in, the
// pages already in would otherwise count twice (resident, and untouched in the claim), and
// calls that fit beside it would be turned away meanwhile.
void BlockMemory::faultIn() {
  FaultInHooks hooks;
  hooks.resident = [](void* claim, std::size_t bytes) {
    touchClaim(*static_cast<MemoryClaim*>(claim), bytes);
  };
  hooks.context = claim_;
  faultInBlockArea(area_, hooks);
}

BlockMemory::~BlockMemory() {
  // Pooled first: until the claim goes, the area counts twice, never not at all.
  poolBlockArea(area_);
  if (claim_ != nullptr) releaseClaimBlocks(*claim_);
}

MemoryLease MemoryLease::over(MemoryClaim& claim) {
  return MemoryLease(&claim, false);
}

MemoryLease::MemoryLease(MemoryLease&& other) noexcept
    : claim_(std::exchange(other.claim_, nullptr)), owned_(std::exchange(other.owned_, false)) {}

MemoryLease& MemoryLease::operator=(MemoryLease&& other) noexcept {
  if (this != &other) {
    reset();
    claim_ = std::exchange(other.claim_, nullptr);
    owned_ = std::exchange(other.owned_, false);
  }
  return *this;
}

MemoryLease::~MemoryLease() {
  reset();
}

void MemoryLease::reset() {
  if (claim_ == nullptr) return;
  releaseClaimBlocks(*claim_);
  releaseClaimOutput(*claim_);
  if (owned_) miDelete(claim_);
  claim_ = nullptr;
  owned_ = false;
}

void MemoryLease::endComputation() {
  if (claim_ != nullptr) endClaimComputation(*claim_);
}

}  // namespace argonite
