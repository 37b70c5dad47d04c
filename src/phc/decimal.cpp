// Decimal numbers of PHC parameter values: formatting and strict parsing.
#include "phc/decimal.h"

#include <limits>

#include "phc/phc_chars.h"

namespace argonite {

DecimalText formatDecimal(std::uint32_t value) noexcept {
  char digits[DecimalText::kCapacity];
  std::size_t start = sizeof digits;
  do {
    digits[--start] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  DecimalText text;
  text.append({digits + start, sizeof digits - start});
  return text;
}

PhcResult<std::uint32_t> parseDecimal(std::string_view text) noexcept {
  if (text.empty()) return PhcError::paramValue(ValueFault::MalformedValue);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return PhcError::paramValueCharacter(utf8CharAt(text, i));
  }
  if (text[0] == '0' && text.size() > 1) return PhcError::paramValue(ValueFault::BadFormat);
  // Without a leading zero, eleven digits are already too many; this also bounds the loop.
  if (text.size() > DecimalText::kCapacity) return PhcError::paramValue(ValueFault::BadFormat);
  std::uint64_t value = 0;
  for (char digit : text) value = value * 10 + static_cast<std::uint64_t>(digit - '0');
  if (value > std::numeric_limits<std::uint32_t>::max()) {
    return PhcError::paramValue(ValueFault::BadFormat);
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace argonite
