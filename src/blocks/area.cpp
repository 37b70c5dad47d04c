// One area from the system: huge-page alignment, faulting in, wiping by discarding pages.
#include "blocks/area.h"

#include <mimalloc.h>

#include <algorithm>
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

namespace {

// Where the memory behind them is at hand, huge pages fault in several times faster than
// small ones. A virtual machine that hands its free memory back to the host (free page
// reporting, a balloon) has a fresh huge page wait for the host to back all of it, while
// small pages mostly come from memory the guest still holds: there, small pages are the
// faster, though the computation runs slower on them. Which holds shows only as pages fault in,
// and changes as memory is freed, so each new large area measures it: small pages on its end
// first, then huge pages a chunk at a time from its start for as long as they keep up.
constexpr std::size_t kSmallProbe = std::size_t{8} << 20;
constexpr std::size_t kHugeChunk = std::size_t{16} << 20;

// A request to populate pages holds the process's memory map for reading until every page is
// in, and a thread that maps or protects memory meanwhile (the JavaScript engine's, often)
// waits for all of it; a page fault takes only a lock of its own mapping (Linux 6.4 on). So a
// request covers at most this much, and only small pages: a huge page comes in one fault
// anyway, and a fresh one can take many milliseconds.
constexpr std::size_t kPopulateRequest = std::size_t{256} << 10;

void touchPages(unsigned char* start, std::size_t bytes) {
  auto* const touched = reinterpret_cast<volatile unsigned char*>(start);
  const std::size_t page = systemPageSize();
  for (std::size_t at = 0; at < bytes; at += page) touched[at] = 0;
  if (bytes > 0) touched[bytes - 1] = 0;
}

void faultInPages(unsigned char* start, std::size_t bytes, bool smallPages) {
  if (!smallPages) {
    touchPages(start, bytes);
    return;
  }
  for (std::size_t at = 0; at < bytes; at += kPopulateRequest) {
    const std::size_t part = std::min(kPopulateRequest, bytes - at);
    if (!populatePages(start + at, part)) touchPages(start + at, part);
  }
}

// Faults [start, start + bytes) in, telling `hooks` of each piece once it is in.
void populate(const FaultInHooks& hooks, unsigned char* start, std::size_t bytes,
              bool smallPages) {
  for (std::size_t at = 0; at < bytes; at += kFaultInPiece) {
    const std::size_t piece = std::min(kFaultInPiece, bytes - at);
    faultInPages(start + at, piece, smallPages);
    if (hooks.resident != nullptr) hooks.resident(hooks.context, piece);
  }
}

// The CPU time, in ns, of populating [start, start + bytes).
double timedPopulate(const FaultInHooks& hooks, unsigned char* start, std::size_t bytes,
                     bool smallPages) {
  const std::uint64_t before = hooks.clock();
  populate(hooks, start, bytes, smallPages);
  return static_cast<double>(hooks.clock() - before);
}

}  // namespace

void faultInBlockArea(BlockArea& area, const FaultInHooks& given) {
  auto* const start = reinterpret_cast<unsigned char*>(area.blocks);
  // Resident from here on: freeing it hands the pages back at once rather than when the
  // allocator gets round to it.
  area.written = true;
  if (area.bytes < kPageChoiceFromBytes) {
    populate(given, start, area.bytes, area.bytes < kHugePage);
    return;
  }
  FaultInHooks hooks = given;
  if (hooks.clock == nullptr) hooks.clock = threadCpuNanoseconds;
  const std::size_t split = (area.bytes - kSmallProbe) / kHugePage * kHugePage;
  adviseSmallPages(start + split, area.bytes - split);
  const double smallPerByte = timedPopulate(hooks, start + split, area.bytes - split, true) /
                              static_cast<double>(area.bytes - split);
  std::size_t at = 0;
  while (at < split) {
    const std::size_t chunk = std::min(kHugeChunk, split - at);
    const double ns = timedPopulate(hooks, start + at, chunk, false);
    at += chunk;
    if (ns > smallPerByte * static_cast<double>(chunk)) break;
  }
  if (at == split) return;
  adviseSmallPages(start + at, split - at);
  populate(hooks, start + at, split - at, true);
}

void freeBlockArea(const BlockArea& area) {
  if (area.blocks == nullptr) return;
  // The blocks derive from the password; mimalloc may hand this memory to the next caller.
  if (area.written)
    discard(area.blocks, area.bytes, area.bytes >= kHugePage ? kHugePage : systemPageSize());
  mi_free(area.blocks);
}

}  // namespace argonite
