// The parameter list of a PHC string: walking, checking and adding pairs.
#include "phc/params.h"

#include <cstring>

#include "phc/decimal.h"
#include "phc/phc_chars.h"

namespace argonite {

PhcParamIterator::PhcParamIterator(std::string_view text) noexcept
    : rest_(text), hasRest_(!text.empty()) {
  ++*this;
}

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
  hasRest_ = comma != std::string_view::npos;
  rest_ = hasRest_ ? rest_.substr(comma + 1) : std::string_view{};
  std::size_t equals = pair.find('=');
  current_.name = pair.substr(0, equals);
  current_.value =
      equals == std::string_view::npos ? pair.substr(pair.size()) : pair.substr(equals + 1);
}

namespace {

PhcOutcome checkPair(std::string_view pair) noexcept {
  std::size_t equals = pair.find('=');
  if (!isValidName(pair.substr(0, equals))) return PhcError::of(PhcErrorKind::InvalidParameterName);
  if (equals == std::string_view::npos) return PhcError::paramValue(ValueFault::MalformedValue);
  std::string_view rest = pair.substr(equals + 1);
  std::size_t second = rest.find('=');
  if (PhcOutcome value = checkParamValue(rest.substr(0, second)); !value) return value;
  if (second != std::string_view::npos) return PhcError::paramValue(ValueFault::MalformedValue);
  return {};
}

}  // namespace

PhcResult<PhcParams> parseParams(std::string_view text) noexcept {
  if (text.size() > PhcParams::kCapacity) return PhcError::of(PhcErrorKind::TooManyParameters);
  if (text.empty()) return PhcParams{};  // no pairs, as for an absent field
  std::string_view rest = text;
  while (true) {
    std::size_t comma = rest.find(',');
    if (PhcOutcome pair = checkPair(rest.substr(0, comma)); !pair) return pair.error();
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  PhcParams params;
  if (!text.empty()) std::memcpy(params.bytes_.data(), text.data(), text.size());
  params.size_ = static_cast<std::uint16_t>(text.size());
  return params;
}

PhcOutcome addParam(PhcParams& params, std::string_view name, std::string_view value) noexcept {
  if (!isValidName(name)) return PhcError::of(PhcErrorKind::InvalidParameterName);
  if (PhcOutcome checked = checkParamValue(value); !checked) return checked;
  for (PhcParam pair : params) {
    if (pair.name == name) return PhcError::of(PhcErrorKind::DuplicateParameter);
  }
  std::size_t separator = params.empty() ? 0 : 1;
  // Checked before anything is written, so a failure leaves the string as it was.
  if (params.size_ + separator + name.size() + 1 + value.size() > PhcParams::kCapacity) {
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
  DecimalText digits = formatDecimal(value);
  return addParam(params, name, digits.view());
}

}  // namespace argonite
