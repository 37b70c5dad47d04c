// The parameter list of a PHC string: walking, checking and adding pairs.
#include "phc/params.h"

#include <cstring>

#include "phc/decimal.h"
#include "phc/phc_chars.h"

namespace argonite {

// Splits comma-separated name=value text in two ways. The iterator only cuts and checks nothing,
// so it relies on text that is already well formed, while parseParams passes each pair through
// checkPair before it copies the text. addParam keeps the string well formed by testing name,
// value, duplicates and room before it writes. Two limits apply: the whole string's capacity and
// the length left without data pairs. The constructor steps once, so a new iterator already holds
// the first pair, or equals end() for empty text.
PhcParamIterator::PhcParamIterator(std::string_view text) noexcept
    : rest_(text), hasRest_(!text.empty()) {
  ++*this;
}

// hasRest_ speaks of the pair after the current one. On "a=1,b=2" the second step clears it while
// taking b=2, and the third step finds it false and becomes the end.
PhcParamIterator& PhcParamIterator::operator++() noexcept {
  if (!hasRest_) {
    atEnd_ = true;
    return *this;
  }
  atEnd_ = false;
  take();
  return *this;
}

void PhcParamIterator::take() noexcept {
  std::size_t comma = rest_.find(',');
  std::string_view pair = rest_.substr(0, comma);
  // Kept as a flag because an empty rest_ is ambiguous: after "a=1," an empty pair still follows,
  // after "a=1" nothing does.
  hasRest_ = comma != std::string_view::npos;
  rest_ = hasRest_ ? rest_.substr(comma + 1) : std::string_view{};
  std::size_t equals = pair.find('=');
  current_.name = pair.substr(0, equals);
  current_.value =
      equals == std::string_view::npos ? pair.substr(pair.size()) : pair.substr(equals + 1);
}

namespace {

constexpr std::string_view kDataName = "data";

std::size_t maxValueChars(std::string_view name) noexcept {
  return name == kDataName ? kPhcMaxValueChars : kPhcMaxPlainValueChars;
}

// The '=' is part of the test, so "data" alone and "database=1" count as plain pairs.
bool isDataPair(std::string_view pair) noexcept {
  return pair.size() > kDataName.size() && pair.starts_with(kDataName) && pair[kDataName.size()] == '=';
}

// The length of the parameter string without its data pairs and their commas.
std::size_t plainLength(std::string_view text) noexcept {
  std::size_t length = 0;
  bool first = true;
  while (true) {
    std::size_t comma = text.find(',');
    std::string_view pair = text.substr(0, comma);
    if (!isDataPair(pair)) {
      // A comma is counted only between plain pairs: "m=1,data=xy,t=2" gives 3 + 1 + 3 = 7.
      length += (first ? 0 : 1) + pair.size();
      first = false;
    }
    if (comma == std::string_view::npos) return length;
    text = text.substr(comma + 1);
  }
}

PhcOutcome checkPair(std::string_view pair) noexcept {
  std::size_t equals = pair.find('=');
  std::string_view name = pair.substr(0, equals);
  if (!isValidName(name)) return PhcError::of(PhcErrorKind::InvalidParameterName);
  if (equals == std::string_view::npos) return PhcError::paramValue(ValueFault::MalformedValue);
  std::string_view rest = pair.substr(equals + 1);
  std::size_t second = rest.find('=');
  // Only the part before a second '=' is checked here. Checked whole, "1=2" would be reported as a
  // bad character '=' instead of a malformed value.
  if (PhcOutcome value = checkParamValue(rest.substr(0, second), maxValueChars(name)); !value) return value;
  if (second != std::string_view::npos) return PhcError::paramValue(ValueFault::MalformedValue);
  return {};
}

}  // namespace

PhcResult<PhcParams> parseParams(std::string_view text) noexcept {
  if (text.size() > PhcParams::kCapacity || plainLength(text) > kPhcMaxPlainParamsLength) {
    return PhcError::of(PhcErrorKind::TooManyParameters);
  }
  // The loop below would see one pair with an empty name and fail.
  if (text.empty()) return PhcParams{};  // no pairs, as for an absent field
  std::string_view rest = text;
  while (true) {
    std::size_t comma = rest.find(',');
    if (PhcOutcome pair = checkPair(rest.substr(0, comma)); !pair) return pair.error();
    if (comma == std::string_view::npos) break;
    // After a trailing comma rest is empty but the loop runs once more, so "m=1," fails with
    // InvalidParameterName.
    rest = rest.substr(comma + 1);
  }
  PhcParams params;
  if (!text.empty()) std::memcpy(params.bytes_.data(), text.data(), text.size());
  params.size_ = static_cast<std::uint16_t>(text.size());
  return params;
}

PhcOutcome addParam(PhcParams& params, std::string_view name, std::string_view value) noexcept {
  if (!isValidName(name)) return PhcError::of(PhcErrorKind::InvalidParameterName);
  if (PhcOutcome checked = checkParamValue(value, maxValueChars(name)); !checked) return checked;
  // Parsed strings may hold repeated names, but a name already present cannot be added again.
  for (PhcParam pair : params) {
    if (pair.name == name) return PhcError::of(PhcErrorKind::DuplicateParameter);
  }
  std::size_t separator = params.empty() ? 0 : 1;
  const std::size_t pair = name.size() + 1 + value.size();
  // Checked before anything is written, so a failure leaves the string as it was.
  const std::size_t plain = plainLength(params.view());
  // A data pair counts only against the capacity. When only data pairs are present plain is 0, so
  // no comma is counted: adding m=4096 to "data=xy" makes 7 + 1 + 6 = 14 bytes in all, but 6 plain
  // ones.
  if (params.size_ + separator + pair > PhcParams::kCapacity ||
      (name != kDataName && plain + (plain == 0 ? 0 : 1) + pair > kPhcMaxPlainParamsLength)) {
    return PhcError::of(PhcErrorKind::TooManyParameters);
  }
  char* end = params.bytes_.data() + params.size_;
  if (separator != 0) *end++ = ',';
  std::memcpy(end, name.data(), name.size());
  end += name.size();
  *end++ = '=';
  if (!value.empty()) std::memcpy(end, value.data(), value.size());
  end += value.size();
  params.size_ = static_cast<std::uint16_t>(end - params.bytes_.data());
  return {};
}

PhcOutcome addDecimalParam(PhcParams& params, std::string_view name, std::uint32_t value) noexcept {
  // Held in a local because the view passed on points into its buffer.
  DecimalText digits = formatDecimal(value);
  return addParam(params, name, digits.view());
}

}  // namespace argonite
