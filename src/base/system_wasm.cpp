// The system side for WebAssembly (the browser and Node builds through emnapi): one linear
// memory that only grows, randomness and time from the JavaScript host.
#include "base/system.h"

#include <cstdio>

#include <wasm_host.h>

// The linker's end of static data and stacks, where the heap begins.
extern "C" char __heap_base;

namespace argonite {
namespace {

constexpr std::uint64_t kWasmPage = 65536;

// The linker's --max-memory: the memory cannot grow past it.
std::uint64_t maximumBytes() {
  return std::uint64_t{ARGONITE_WASM_MAX_MEMORY};
}

}  // namespace

std::size_t systemPageSize() {
  return kWasmPage;
}

// No core dumps and no huge pages here.
void adviseBlockArea(void*, std::size_t, bool) {}

// One linear memory, already there: nothing to choose between or to fault in.
void adviseSmallPages(void*, std::size_t) {}

bool populatePages(void*, std::size_t) {
  return false;
}

std::uint64_t threadCpuNanoseconds() {
  return 0;
}

// Linear memory never goes back to the host: the caller writes the zeros.
bool discardPages(void*, std::size_t) {
  return false;
}

bool systemTakesMemoryBack() {
  return false;
}

Outcome fillRandom(std::span<std::uint8_t> out) {
  if (out.empty()) return {};
  const int failure = argonite_host_random(out.data(), out.size());
  if (failure == 0) return {};
  char message[96];
  std::snprintf(message, sizeof message, "random source failed: crypto.getRandomValues (%d)",
                failure);
  return makeError(Status::GenericFailure, message);
}

// Room is what the next large area could take: the runtime counts all but the memory's
// largest free gap as held (wasm/runtime/libc.cpp).
MemoryLimit readMemoryLimit() {
  const std::uint64_t maximum = maximumBytes();
  const std::uint64_t used =
      reinterpret_cast<std::uintptr_t>(&__heap_base) + std::uint64_t{argonite_held_bytes()};
  return MemoryLimit{maximum, maximum > used ? maximum - used : 0};
}

bool systemHasArmNeon() {
  return false;
}

// A WebAssembly instance is never unmapped under a running thread.
void pinModule() {}

}  // namespace argonite
