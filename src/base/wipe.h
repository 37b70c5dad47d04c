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

// Copies the bytes of a secret through general registers, eight at a time. A library memcpy
// moves them through vector registers, which keep them after it returns until other code
// reuses them; the next signal delivered, or the next lazily bound call, writes every register
// out to the stack, where nothing wipes them.
inline void copySecret(void* to, const void* from, std::size_t size) noexcept {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  std::size_t k = 0;
  for (; k + 8 <= size; k += 8) {
    unsigned long long word;
    std::memcpy(&word, in + k, 8);
    // In a general register: the loop cannot become vector loads and stores.
    __asm__ __volatile__("" : "+r"(word));
    std::memcpy(out + k, &word, 8);
  }
  for (; k < size; ++k) {
    unsigned char byte = in[k];
    __asm__ __volatile__("" : "+r"(byte));
    out[k] = byte;
  }
}

// Hides a value from the optimiser, so a combination of masks tested once cannot become
// early exits inside a loop.
template <class T>
inline T opaque(T value) noexcept {
  __asm__ __volatile__("" : "+r"(value));
  return value;
}

}  // namespace argonite
