// Comparing a computed hash with a stored one in constant time.
#pragma once

#include <cstdint>
#include <span>

#include "base/wipe.h"

namespace argonite {

// Equal lengths and bytes, in time that depends on the length only.
inline bool constantTimeEqual(std::span<const std::uint8_t> a,
                              std::span<const std::uint8_t> b) noexcept {
  if (a.size() != b.size()) return false;
  std::uint8_t all = 0xFF;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // 0xFF when the bytes match, 0 otherwise, without a branch.
    const std::uint8_t diff = a[i] ^ b[i];
    const std::uint8_t same =
        static_cast<std::uint8_t>((static_cast<std::uint32_t>(diff) - 1u) >> 8);
    all &= opaque(same);
  }
  return opaque(all) == 0xFF;
}

}  // namespace argonite
