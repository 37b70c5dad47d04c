// Locating a block's reference block within one segment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "blocks/block.h"

namespace argonite {

// What turns the pseudo-random word of a block of one segment into its reference block
// (RFC 9106 section 3.4.2): J1 is the low half, J2 the high half.
struct ReferenceSite {
  const Block* memory = nullptr;  // the whole block area
  std::uint64_t laneLength = 0;
  std::uint32_t lanes = 0;
  std::uint32_t lane = 0;
  bool ownLaneOnly = false;       // the first slice of the first pass
  std::uint64_t finished = 0;     // blocks of a lane done before the segment's slice
  std::uint64_t windowStart = 0;  // the window's first block within the reference lane
};

// In data-dependent segments the block after the current one takes its pseudo-random word
// from word 0 of the current block. A kernel that has that word before it is done sets
// `located` to that reference and starts fetching it, so the fetch overlaps the rest of the
// computation.
struct NextReference {
  const ReferenceSite* segment = nullptr;
  std::uint32_t index = 0;  // of the block after the current one, within the segment
  const Block* located = nullptr;
};

// Internal linkage on purpose: each kernel file compiles its own copy for its own instruction
// set, and no copy built for a newer one can be picked for code that runs on older CPUs.
static inline const Block* locateReference(const ReferenceSite& site, std::uint32_t index,
                                           std::uint64_t word) {
  const auto j1 = static_cast<std::uint32_t>(word);
  const auto j2 = static_cast<std::uint32_t>(word >> 32);
  // This runs between one block and the next: no division where it can be helped.
  const std::uint32_t lane = site.ownLaneOnly || site.lanes == 1 ? site.lane : j2 % site.lanes;
  // |W|: the finished blocks that may be referenced. The block just before the current one is
  // excluded in its own lane; in another lane, the last block of the previous segment is
  // excluded while the current block is the first of its segment.
  const std::uint64_t area =
      lane == site.lane ? site.finished + index - 1 : site.finished - (index == 0 ? 1 : 0);
  // x = J1^2 / 2^32, y = |W| * x / 2^32, zz = |W| - 1 - y: 64-bit products, also on 32-bit hosts.
  const std::uint64_t x = (static_cast<std::uint64_t>(j1) * j1) >> 32;
  const std::uint64_t y = (area * x) >> 32;
  // The window starts at most three segments in and is shorter than a lane, so the position
  // wraps at most once.
  std::uint64_t position = site.windowStart + area - 1 - y;
  if (position >= site.laneLength) position -= site.laneLength;
  return site.memory + static_cast<std::size_t>(lane * site.laneLength + position);
}

// Starts fetching every line of a block into the cache (kLocality 3: L1, 2: L2). Written out
// line by line: GCC deletes a loop that does nothing but prefetch unless it unrolls it.
template <int kLocality = 3>
[[gnu::always_inline]] static inline void prefetchBlock(const Block* block) {
  const auto* bytes = reinterpret_cast<const char*>(block);
  [&]<std::size_t... kLine>(std::index_sequence<kLine...>) {
    (__builtin_prefetch(bytes + 64 * kLine, 0, kLocality), ...);
  }(std::make_index_sequence<kBlockBytes / 64>{});
}

// Locates the reference and starts fetching it into the cache.
static inline const Block* fetchReference(const ReferenceSite& site, std::uint32_t index,
                                          std::uint64_t word) {
  const Block* const block = locateReference(site, index, word);
  prefetchBlock(block);
  return block;
}

}  // namespace argonite
