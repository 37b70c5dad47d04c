#pragma once

#include <chrono>
#include <cstddef>

#include "argon2/block_area.h"

namespace argonite {

// Areas of finished computations, kept resident for the next computation of the same size:
// a fresh area costs a page fault and a page of zeros from the kernel per page, about a
// fifth of a default-cost hash. Shared by all threads and bounded (kMaxPooledBlockAreas
// areas, a share of the memory limit). An area is wiped before it waits here, as it was
// before it was freed: with one pass, early blocks would let a guess be checked for the cost
// of a few blocks. It is handed back once idle for kBlockAreaIdleTime, by the next call here
// or by whoever calls releaseIdleBlockAreas (the addon does, from a timer), so memory comes
// back after the last hash without waiting for another one.
inline constexpr std::size_t kMaxPooledBlockAreas = 8;
inline constexpr std::chrono::milliseconds kBlockAreaIdleTime{1000};
// Areas from kLargeBlockAreaBytes on wait longer: a fresh one costs a fault and a kernel-zeroed
// huge page per 2 MiB, and in a virtual machine whose balloon hands free memory back to the
// host, a host fault per page as well (far more than the hash itself). A server that takes a large hash every few seconds keeps its area.
inline constexpr std::size_t kLargeBlockAreaBytes = std::size_t{256} << 20;
inline constexpr std::chrono::milliseconds kLargeBlockAreaIdleTime{3000};

// The area of exactly `bytes` pooled last (the likeliest still in cache); empty if none.
BlockArea takePooledBlockArea(std::size_t bytes);

// Before a new area of `bytes` is taken: frees the longest idle areas until the pool and the
// new area together stay within the pool's share of memory (all of them for a large area),
// so that resident idle areas never add to what a large call needs.
void makeRoomForBlockArea(std::size_t bytes);

// Takes over an area: wipes and pools it, freeing the longest idle ones to make room, or frees
// it (wiping it the cheap way) when it could never fit.
void poolBlockArea(const BlockArea& area);

// Frees the areas idle for at least `idle`; returns how many stay pooled.
std::size_t releaseIdleBlockAreas(std::chrono::steady_clock::duration idle);

// Frees the areas idle for at least their own idle time; returns how many stay pooled.
std::size_t releaseDueBlockAreas();

// What the pool may hold at once.
std::size_t pooledBlockAreaBytesLimit();

std::size_t pooledBlockAreaCount();
std::size_t pooledBlockAreaBytes();

}  // namespace argonite
