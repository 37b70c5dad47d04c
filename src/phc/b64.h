// B64, the PHC strings' Base64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "phc/phc_error.h"

namespace argonite {

// Base64 of RFC 4648 with the standard alphabet and no '=' padding.

// ceil(4n / 3) characters for n bytes.
constexpr std::uint64_t b64EncodedLength(std::uint64_t bytes) noexcept {
  return bytes / 3 * 4 + (bytes % 3 == 0 ? 0 : bytes % 3 + 1);
}

// floor(3n / 4) bytes for n characters.
constexpr std::uint64_t b64DecodedLength(std::uint64_t chars) noexcept {
  return chars / 4 * 3 + chars % 4 * 3 / 4;
}

// Writes the text into `out` and returns its length; out.size() is the capacity in characters.
// Fails with Base64Error/BadLength, writing nothing, when the text would not fit.
PhcResult<std::size_t> b64Encode(std::span<const std::uint8_t> bytes, std::span<char> out) noexcept;

// Writes the bytes into `out` and returns their count; out.size() is the capacity in bytes.
// Fails with Base64Error: BadLength when the bytes would not fit; BadEncoding for a length of
// 4k + 1, a character outside the alphabet ('=' included) or non-zero unused bits in the last
// character. Constant-time in the character values; on failure `out` is left zeroed where it
// was written.
PhcResult<std::size_t> b64Decode(std::string_view text, std::span<std::uint8_t> out) noexcept;

}  // namespace argonite
