// Idle areas kept for the next computation of their size, within a share of the limit.
#pragma once

#include <cstddef>

#include "blocks/area.h"
#include "blocks/block_memory.h"

namespace argonite {

// Areas of finished computations, kept resident for the next computation of the same size:
// a fresh area costs a page fault and a page of zeros from the kernel per page, about a
// fifth of a default-cost hash. Shared by all threads and bounded (kMaxPooledBlockAreas
// areas, a share of the memory limit). An area is wiped before it waits here, as it was
// before it was freed: with one pass, early blocks would let a guess be checked for the cost
// of a few blocks. Idle areas go back to the system as block_memory.h says.
inline constexpr std::size_t kMaxPooledBlockAreas = 8;

// The area of exactly `bytes` pooled last (the likeliest still in cache); empty if none.
BlockArea takePooledBlockArea(std::size_t bytes);

// Before a new area of `bytes` is taken: frees the longest idle areas until the pool and the
// new area together stay within the pool's share of memory (all of them for a large area),
// so that resident idle areas never add to what a large call needs.
void makeRoomForBlockArea(std::size_t bytes);

// Takes over an area: wipes and pools it, freeing the longest idle ones to make room, or frees
// it (wiping it the cheap way) when it could never fit.
void poolBlockArea(const BlockArea& area);

// What the pool may hold at once.
std::size_t pooledBlockAreaBytesLimit();

std::size_t pooledBlockAreaBytes();

}  // namespace argonite
