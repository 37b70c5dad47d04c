// The character and length rules of PHC names, values and salts.
#include "phc/phc_chars.h"

#include <cstdint>

namespace argonite {

// Measures and checks names, values and salts, and finds the character to show in an error. The
// value and salt checks test the length first, so text that is both too long and badly spelled is
// reported as too long. For a bad character, firstNonValueChar gives a byte position and
// utf8CharAt widens it to the whole character. utf8Length skips bytes of the form 10xxxxxx, so C3
// A9 counts as one.
std::size_t utf8Length(std::string_view text) noexcept {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

Utf8Char utf8CharAt(std::string_view text, std::size_t pos) noexcept {
  Utf8Char result;
  auto byte = [&](std::size_t i) -> unsigned {
    return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0u;
  };
  unsigned lead = byte(0);
  std::size_t size = 0;
  // Second-byte bounds exclude overlong forms, surrogates and code points above U+10FFFF.
  unsigned low = 0x80, high = 0xBF;
  if (lead < 0x80) {
    size = 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    if (lead == 0xE0) low = 0xA0;
    // ED A0 80 would decode to the surrogate U+D800.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    if (lead == 0xF0) low = 0x90;
    // F4 90 80 80 would decode to U+110000.
    if (lead == 0xF4) high = 0x8F;
  }
  // size is still 0 for a lead byte that cannot start a character. A pos at the end of the text
  // reads as lead 0 with size 1 and fails the second test.
  bool valid = size != 0 && pos + size <= text.size();
  for (std::size_t i = 1; valid && i < size; ++i) {
    unsigned b = byte(i);
    valid = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
  }
  if (!valid) {
    result.bytes = {'\xEF', '\xBF', '\xBD', 0};
    result.size = 3;
    return result;
  }
  // Bytes past size stay 0, since comparing two Utf8Char values covers all four.
  for (std::size_t i = 0; i < size; ++i) result.bytes[i] = text[pos + i];
  result.size = static_cast<std::uint8_t>(size);
  return result;
}

bool isValidName(std::string_view name) noexcept {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  for (char c : name) {
    if (!isNameChar(c)) return false;
  }
  return true;
}

namespace {

// Byte position of the first character outside the value alphabet, or npos.
std::size_t firstNonValueChar(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isValueChar(text[i])) return i;
  }
  return std::string_view::npos;
}

}  // namespace

PhcOutcome checkParamValue(std::string_view value, std::size_t maxChars) noexcept {
  if (utf8Length(value) > maxChars) return PhcError::paramValue(ValueFault::ValueTooLong);
  std::size_t bad = firstNonValueChar(value);
  // The value alphabet is ASCII, so everything before bad is single bytes and bad is never inside
  // a valid multi-byte character.
  if (bad != std::string_view::npos) return PhcError::paramValueCharacter(utf8CharAt(value, bad));
  return {};
}

PhcOutcome checkSalt(std::string_view salt) noexcept {
  std::size_t length = utf8Length(salt);
  if (length < kMinSaltLength) return PhcError::salt(ValueFault::ValueTooShort);
  if (length > kPhcMaxSaltChars) return PhcError::salt(ValueFault::ValueTooLong);
  std::size_t bad = firstNonValueChar(salt);
  if (bad != std::string_view::npos) return PhcError::saltCharacter(utf8CharAt(salt, bad));
  return {};
}

}  // namespace argonite
