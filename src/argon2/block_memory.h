#pragma once

#include <cstdint>

#include "argon2/block.h"
#include "argon2/block_area.h"
#include "argon2/block_budget.h"

namespace argonite {

// Whether `blocks` blocks can be one object: their bytes (in 64 bits, no wrap) must not exceed
// the largest object the platform addresses, nor `backingBytes`.
bool blockAreaFits(std::uint64_t blocks, std::uint64_t maxObjectBytes, std::uint64_t backingBytes);

// The block memory of one call: a pooled area of the right size if there is one, else a new
// one, its pages faulted in before the computation starts so that the budget can count them
// as taken from then on (block_budget.h); not zero-filled (no block is read before it is
// written). Goes back to the pool after. Draws on the claim of this thread's call where there
// is one (ComputeUnderClaim), else claims for itself.
class BlockMemory {
 public:
  BlockMemory() = default;
  BlockMemory(const BlockMemory&) = delete;
  BlockMemory& operator=(const BlockMemory&) = delete;
  ~BlockMemory();

  // False when the memory cannot be had: too large for the platform, refused by the budget
  // (claiming for itself, this may wait for other calls first), or the allocation failed
  // even with the pool emptied.
  [[nodiscard]] bool allocate(std::uint64_t blocks);

  Block* blocks() const { return area_.blocks; }
  // Set once computation starts writing; only then is there anything to wipe.
  void markWritten() { area_.written = true; }

 private:
  BlockArea area_;
  MemoryClaim* claim_ = nullptr;
  MemoryClaim ownClaim_;
};

}  // namespace argonite
