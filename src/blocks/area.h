// One block area as the system gives it: allocated, faulted in, wiped and freed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blocks/block.h"

namespace argonite {

// One block area as the system gave it: 64-byte aligned (2 MiB from 2 MiB up, with
// transparent huge pages asked for), not zero-filled.
struct BlockArea {
  Block* blocks = nullptr;
  std::size_t bytes = 0;
  bool written = false;  // whether it may hold blocks of some computation, or is resident
};

// Nothing is touched, so an area that is never written commits no pages. Empty on failure.
BlockArea allocateBlockArea(std::size_t bytes);

// Faults every page of a new area in (writing at most a byte per page), so that it is
// resident before the computation and counts as memory in use from then on. From
// kPageChoiceFromBytes on, with the page size that faults in faster here and now, as `clock`
// measures it: the first part with huge pages for as long as they come faster per byte than
// small ones did at the end of the area, the rest with small. `resident` hears of each part
// (at most kFaultInPiece bytes) once it is in; the parts add up to the area.
inline constexpr std::size_t kPageChoiceFromBytes = std::size_t{256} << 20;
inline constexpr std::size_t kFaultInPiece = std::size_t{32} << 20;
struct FaultInHooks {
  void (*resident)(void* context, std::size_t bytes) = nullptr;
  void* context = nullptr;
  std::uint64_t (*clock)() = nullptr;  // CPU time of this thread in ns; the system's if null
};
void faultInBlockArea(BlockArea& area, const FaultInHooks& hooks = {});

// Wipes a written area by handing its pages back to the kernel, then frees it.
void freeBlockArea(const BlockArea& area);

// Whether `blocks` blocks can be one object: their bytes (in 64 bits, no wrap) must not exceed
// the largest object the platform addresses, nor `backingBytes`.
bool blockAreaFits(std::uint64_t blocks, std::uint64_t maxObjectBytes, std::uint64_t backingBytes);

}  // namespace argonite
