// Bytes as lower-case hex, for the tests' expected values.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace argonite::testing {

inline std::string toHex(std::span<const std::uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

}  // namespace argonite::testing
