// What differs between operating systems, behind one door: pages, randomness, memory limits,
// CPU features the system reports, and keeping the module loaded. Exactly one of
// system_linux.cpp, system_windows.cpp and system_macos.cpp is compiled (CMake picks it by the
// target system); nothing else asks which system it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/result.h"

namespace argonite {

// The granule of discardPages.
std::size_t systemPageSize();

// Advice for a block area that the allocator handed out, rounded out to whole pages: leave it
// out of core dumps (it holds password-derived data) and, with `hugePages`, back it with huge
// pages. Advice only: where the system cannot follow it, the area works as it is.
void adviseBlockArea(void* memory, std::size_t bytes, bool hugePages);

// Advice that whole huge pages of a block area take small pages after all (see area.cpp).
void adviseSmallPages(void* memory, std::size_t bytes);

// Makes the pages of [memory, memory + bytes) resident and writable in one request, as writing
// a byte to each would, without writing; false where the system cannot (the caller then
// touches them).
[[nodiscard]] bool populatePages(void* memory, std::size_t bytes);

// The CPU time this thread has run, in nanoseconds: the system's time on its page faults
// counts, time spent waiting for a CPU does not. 0 where the system does not tell.
std::uint64_t threadCpuNanoseconds();

// Hands whole pages back to the system (`memory` and `bytes` multiples of systemPageSize()):
// they read as zero afterwards and leave the resident set at once, while staying allocated.
// False where that cannot be done; the caller then writes the zeros itself.
[[nodiscard]] bool discardPages(void* memory, std::size_t bytes);

// Whether memory freed goes back to the system, which then frees it page by page (for a large
// area, long enough to be done away from the event loop). False in WebAssembly, whose linear
// memory stays: freeing there is the allocator's bookkeeping.
bool systemTakesMemoryBack();

// Fills `out` from the system's random source; safe from several threads at once. A failure
// is an Error, never an abort.
Outcome fillRandom(std::span<std::uint8_t> out);

// What the process may commit. `bytes` is the smallest limit that applies: RAM plus swap, the
// limit of the process's container (cgroup, job object) and its resource limits. `room` is
// what could still be committed now, the tightest of each limit less what counts against it
// (the container's own usage where there is one). UINT64_MAX where nothing is known.
struct MemoryLimit {
  std::uint64_t bytes = UINT64_MAX;
  std::uint64_t room = UINT64_MAX;
};
MemoryLimit readMemoryLimit();

// Whether the system reports NEON (Advanced SIMD) on 32-bit ARM, where it is optional.
bool systemHasArmNeon();

// Keeps the module that holds this code mapped until the process ends, however often the host
// unloads it. mimalloc leaves a thread-exit handler behind in every thread that allocated; a
// module unmapped under it crashes the next thread that exits. Called at each registration.
void pinModule();

}  // namespace argonite
