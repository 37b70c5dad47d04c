// What the optimiser must not remove: wiping memory that held secrets, and values it must not
// see through.
#pragma once

#include <cstddef>
#include <cstring>

namespace argonite {

// Overwrites memory that held secrets or values derived from them. The empty asm that sees
// the pointer keeps the compiler from dropping stores to memory that is about to die.
inline void wipe(void* memory, std::size_t size) noexcept {
  std::memset(memory, 0, size);
  __asm__ __volatile__("" : : "r"(memory) : "memory");
}

// Hides a value from the optimiser, so a combination of masks tested once cannot become
// early exits inside a loop.
template <class T>
inline T opaque(T value) noexcept {
  __asm__ __volatile__("" : "+r"(value));
  return value;
}

}  // namespace argonite
