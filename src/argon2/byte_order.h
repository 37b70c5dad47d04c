// Little-endian loads and stores.
#pragma once

#include <cstddef>
#include <cstdint>

namespace argonite {

// Argon2 and BLAKE2b are little-endian throughout; these work on any host byte order.
inline std::uint64_t load64le(const std::uint8_t* p) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

inline void store64le(std::uint8_t* p, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void store32le(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace argonite
