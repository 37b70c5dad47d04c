// The character and length rules of PHC names, values and salts.
#pragma once

#include <cstddef>
#include <string_view>

#include "phc/phc_error.h"
#include "phc/phc_limits.h"

namespace argonite {

inline constexpr std::size_t kMaxNameLength = 32;
inline constexpr std::size_t kMinSaltLength = 4;

// Identifiers and parameter names: a-z, 0-9, '-'.
constexpr bool isNameChar(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Parameter values and salts: A-Z, a-z, 0-9, '+', '-', '.', '/'.
constexpr bool isValueChar(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.' || c == '/';
}

// Limits in characters count UTF-8 characters, not bytes: every byte that does not continue
// a sequence starts one.
std::size_t utf8Length(std::string_view text) noexcept;

// The character starting at byte `pos`, whole; U+FFFD where the bytes there are not UTF-8.
Utf8Char utf8CharAt(std::string_view text, std::size_t pos) noexcept;

// 1 to 32 name characters.
bool isValidName(std::string_view name) noexcept;

// A parameter value (also the version's): at most `maxChars` of the value alphabet (the data
// pair's value may be longer than the others). Fails with InvalidParameterValue.
PhcOutcome checkParamValue(std::string_view value, std::size_t maxChars = kPhcMaxPlainValueChars) noexcept;

// A salt string: 4 to kPhcMaxSaltChars characters of the value alphabet. Fails with InvalidSalt.
PhcOutcome checkSalt(std::string_view salt) noexcept;

}  // namespace argonite
