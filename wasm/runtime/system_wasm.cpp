// The system side for WebAssembly (the browser and Node builds through emnapi): one linear
// memory that only grows, randomness and time from the JavaScript host.
#include "base/system.h"

#include <cstdio>

#include <wasm_host.h>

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

// Linear memory never goes back to the host: the caller writes the zeros.
bool discardPages(void*, std::size_t) {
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

// What the memory may still grow by is room; the allocator's free lists may hold more, so
// this errs on the side of refusing.
MemoryLimit readMemoryLimit() {
  const std::uint64_t current = std::uint64_t{__builtin_wasm_memory_size(0)} * kWasmPage;
  const std::uint64_t maximum = maximumBytes();
  return MemoryLimit{maximum, maximum > current ? maximum - current : 0};
}

bool systemHasArmNeon() {
  return false;
}

// A WebAssembly instance is never unmapped under a running thread.
void pinModule() {}

}  // namespace argonite
