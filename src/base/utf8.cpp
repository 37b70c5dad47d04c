// UTF-8 well-formedness, byte by byte.
#include "base/utf8.h"

namespace argonite {
namespace {

struct LeadByte {
  std::uint8_t continuations;  // 0 when the byte cannot begin a sequence
  std::uint8_t secondLow;      // allowed range of the first continuation byte
  std::uint8_t secondHigh;
};

// The narrowed second-byte ranges exclude overlong forms (E0, F0), surrogates (ED) and code
// points above U+10FFFF (F4).
LeadByte classify(std::uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};
  if (byte == 0xED) return {2, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF};
  if (byte == 0xF0) return {3, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF};
  if (byte == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::optional<Utf8Fault> findUtf8Fault(std::span<const std::uint8_t> bytes) {
  std::size_t index = 0;
  while (index < bytes.size()) {
    const std::uint8_t lead = bytes[index];
    if (lead < 0x80) {
      ++index;
      continue;
    }
    const LeadByte shape = classify(lead);
    if (shape.continuations == 0) return Utf8Fault{index, 1};
    for (std::uint8_t k = 1; k <= shape.continuations; ++k) {
      if (index + k >= bytes.size()) return Utf8Fault{index, std::nullopt};
      const std::uint8_t byte = bytes[index + k];
      const std::uint8_t low = k == 1 ? shape.secondLow : 0x80;
      const std::uint8_t high = k == 1 ? shape.secondHigh : 0xBF;
      if (byte < low || byte > high) return Utf8Fault{index, k};
    }
    index += shape.continuations + 1u;
  }
  return std::nullopt;
}

}  // namespace argonite
