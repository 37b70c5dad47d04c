// B64 in constant time: mask arithmetic, one fault accumulator tested once.
#include "phc/b64.h"

#include <algorithm>

#include "base/wipe.h"
#include "phc/phc_chars.h"

namespace argonite {

namespace {

// Characters are mapped with masks, never with a table indexed by a secret value: a table
// lookup leaks the value through the cache. `x >> 31` is all ones when x < 0 (C++20 shifts
// signed values arithmetically).
constexpr std::int32_t maskIfNegative(std::int32_t x) noexcept {
  return x >> 31;
}

// -1 when lo <= c <= hi, else 0.
constexpr std::int32_t inRange(std::int32_t c, std::int32_t lo, std::int32_t hi) noexcept {
  return maskIfNegative((lo - 1 - c) & (c - hi - 1));
}

// The 6-bit value of an ASCII character, or -1 when it is outside the alphabet.
constexpr std::int32_t decode6(std::uint8_t byte) noexcept {
  std::int32_t c = byte;
  std::int32_t value = -1;
  value += inRange(c, 'A', 'Z') & (c - 'A' + 1);
  value += inRange(c, 'a', 'z') & (c - 'a' + 26 + 1);
  value += inRange(c, '0', '9') & (c - '0' + 52 + 1);
  value += inRange(c, '+', '+') & (62 + 1);
  value += inRange(c, '/', '/') & (63 + 1);
  return value;
}

// The character of a 6-bit value: start at 'A' and shift at each alphabet boundary passed.
constexpr char encode6(std::uint32_t sixBits) noexcept {
  std::int32_t v = static_cast<std::int32_t>(sixBits);
  std::int32_t c = 'A' + v;
  c += maskIfNegative(25 - v) & ('a' - 'A' - 26);
  c += maskIfNegative(51 - v) & ('0' - 'a' - 26);
  c += maskIfNegative(61 - v) & ('+' - '0' - 10);
  c += maskIfNegative(62 - v) & ('/' - '+' - 1);
  return static_cast<char>(c);
}

static_assert(decode6('A') == 0 && decode6('Z') == 25 && decode6('a') == 26 && decode6('z') == 51 &&
              decode6('0') == 52 && decode6('9') == 61 && decode6('+') == 62 && decode6('/') == 63);
static_assert(decode6('=') == -1 && decode6('-') == -1 && decode6('.') == -1 &&
              decode6('@') == -1 && decode6('[') == -1 && decode6('`') == -1 &&
              decode6('{') == -1 && decode6(0) == -1 && decode6(0xFF) == -1);
static_assert(encode6(0) == 'A' && encode6(25) == 'Z' && encode6(26) == 'a' && encode6(51) == 'z' &&
              encode6(52) == '0' && encode6(61) == '9' && encode6(62) == '+' && encode6(63) == '/');

}  // namespace

PhcResult<std::size_t> b64Encode(std::span<const std::uint8_t> bytes,
                                 std::span<char> out) noexcept {
  std::uint64_t length = b64EncodedLength(bytes.size());
  if (length > out.size()) return PhcError::base64(B64Fault::BadLength);
  std::uint32_t pending = 0;
  unsigned bits = 0;
  std::size_t written = 0;
  for (std::uint8_t byte : bytes) {
    pending = (pending << 8) | byte;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out[written++] = encode6((pending >> bits) & 63);
    }
  }
  // The unused low bits of the last character are zero.
  if (bits > 0) out[written++] = encode6((pending << (6 - bits)) & 63);
  return written;
}

PhcResult<std::size_t> b64Decode(std::string_view text, std::span<std::uint8_t> out) noexcept {
  std::size_t chars = utf8Length(text);
  if (b64DecodedLength(chars) > out.size()) return PhcError::base64(B64Fault::BadLength);
  if (chars % 4 == 1) return PhcError::base64(B64Fault::BadEncoding);
  // Every fault is OR-ed in here and tested once, after the whole text is read. A multi-byte
  // character makes the byte count differ from the character count.
  std::uint32_t invalid = text.size() != chars;
  std::uint32_t pending = 0;
  unsigned bits = 0;
  std::size_t written = 0;
  for (std::size_t i = 0; i < chars; ++i) {
    std::int32_t value = decode6(static_cast<std::uint8_t>(text[i]));
    invalid |= static_cast<std::uint32_t>(maskIfNegative(value));
    pending = (pending << 6) | (static_cast<std::uint32_t>(value) & 63);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out[written++] = static_cast<std::uint8_t>(pending >> bits);
    }
  }
  // What is left (2 or 4 bits) are the unused bits of the last character: canonical only if 0.
  invalid |= pending & ((1u << bits) - 1);
  if (opaque(invalid) != 0) {
    std::fill_n(out.begin(), written, std::uint8_t{0});
    return PhcError::base64(B64Fault::BadEncoding);
  }
  return written;
}

}  // namespace argonite
