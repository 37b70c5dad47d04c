// One area from the system: huge-page alignment, faulting in, wiping by discarding pages.
#include "blocks/area.h"

#include <mimalloc.h>

#include <cstdint>

#include "base/system.h"
#include "base/wipe.h"

namespace argonite {
namespace {

// Areas of at least one huge page start on a huge-page boundary and ask for transparent huge
// pages: a 19 MiB area then faults in about ten times instead of about five thousand.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Wipes by handing whole pages back to the kernel: they read as zero afterwards and leave the
// resident set at once, which costs less than writing megabytes of zeros. The first page and
// a partial last one are written instead: freeing the area stores allocator links in the
// first, and discarding part of a huge page would split it into small pages for good.
void discard(void* memory, std::size_t bytes, std::size_t granule) {
  auto* const start = static_cast<unsigned char*>(memory);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::size_t head = (granule - address % granule) % granule + granule;
  const std::size_t tail = (address + bytes) % granule;
  if (head + tail >= bytes) {
    wipe(memory, bytes);
    return;
  }
  unsigned char* const to = start + bytes - tail;
  if (!discardPages(start + head, static_cast<std::size_t>(to - start) - head)) {
    wipe(memory, bytes);
    return;
  }
  wipe(start, head);
  wipe(to, tail);
}

}  // namespace

BlockArea allocateBlockArea(std::size_t bytes) {
  const bool huge = bytes >= kHugePage;
  void* memory = mi_malloc_aligned(bytes, huge ? kHugePage : alignof(Block));
  if (memory == nullptr) return {};
  // Advice only: without THP the area still works, with small pages. The huge page that
  // holds the tail may reach past the object into the allocator's own mapping.
  adviseBlockArea(memory, huge ? (bytes + kHugePage - 1) / kHugePage * kHugePage : bytes, huge);
  return BlockArea{static_cast<Block*>(memory), bytes, false};
}

void faultInBlockArea(BlockArea& area) {
  auto* const bytes = reinterpret_cast<volatile unsigned char*>(area.blocks);
  const std::size_t page = systemPageSize();
  for (std::size_t at = 0; at < area.bytes; at += page) bytes[at] = 0;
  if (area.bytes > 0) bytes[area.bytes - 1] = 0;
  // Resident now: freeing it hands the pages back at once rather than when the allocator gets
  // round to it.
  area.written = true;
}

void freeBlockArea(const BlockArea& area) {
  if (area.blocks == nullptr) return;
  // The blocks derive from the password; mimalloc may hand this memory to the next caller.
  if (area.written)
    discard(area.blocks, area.bytes, area.bytes >= kHugePage ? kHugePage : systemPageSize());
  mi_free(area.blocks);
}

}  // namespace argonite
