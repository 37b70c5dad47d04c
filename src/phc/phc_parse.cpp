// Parsing a PHC string, field by field.
#include "phc/b64.h"
#include "phc/decimal.h"
#include "phc/phc_chars.h"
#include "phc/phc_hash.h"

namespace argonite {

namespace {

// The '$'-separated fields of a string, one at a time.
class Fields {
 public:
  explicit Fields(std::string_view text) noexcept : rest_(text) {}

  std::optional<std::string_view> next() noexcept {
    if (done_) return std::nullopt;
    std::size_t dollar = rest_.find('$');
    std::string_view field = rest_.substr(0, dollar);
    if (dollar == std::string_view::npos) {
      done_ = true;
    } else {
      rest_ = rest_.substr(dollar + 1);
    }
    return field;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

PhcResult<std::uint32_t> parseVersion(std::string_view value) noexcept {
  if (PhcOutcome checked = checkParamValue(value); !checked) return checked.error();
  return parseDecimal(value);
}

PhcResult<PhcOutput> parseOutput(std::string_view text) noexcept {
  // Past the bound by its length alone, whatever its characters.
  if (b64DecodedLength(utf8Length(text)) > kPhcMaxHashBytes) {
    return PhcError::outputLength(LengthRelation::TooLong, kPhcMaxHashBytes);
  }
  std::uint8_t bytes[PhcOutput::kCapacity];
  PhcResult<std::size_t> decoded = b64Decode(text, bytes);
  if (!decoded) return decoded.error();
  if (decoded.value() < kPhcMinHashBytes) {
    return PhcError::outputLength(LengthRelation::TooShort, kPhcMinHashBytes);
  }
  PhcOutput output;
  (void)output.assign({bytes, decoded.value()});  // within the capacity, checked above
  return output;
}

}  // namespace

PhcResult<PhcHash> parsePhc(std::string_view text) noexcept {
  if (text.empty()) return PhcError::of(PhcErrorKind::MissingField);
  Fields fields(text);
  if (!fields.next()->empty()) return PhcError::of(PhcErrorKind::MissingField);

  PhcHash hash;
  std::optional<std::string_view> identifier = fields.next();
  if (!identifier) return PhcError::of(PhcErrorKind::MissingField);
  if (!isValidName(*identifier)) return PhcError::of(PhcErrorKind::InvalidParameterName);
  hash.identifier = *identifier;

  std::optional<std::string_view> field = fields.next();
  // A "v=" field with a comma is a parameter string that happens to start with a pair v.
  if (field && field->starts_with("v=") && field->find(',') == std::string_view::npos) {
    PhcResult<std::uint32_t> version = parseVersion(field->substr(2));
    if (!version) return version.error();
    hash.version = version.value();
    field = fields.next();
  }
  // Without '=' the field is not parameters but the salt.
  if (field && field->find('=') != std::string_view::npos) {
    PhcResult<PhcParams> params = parseParams(*field);
    if (!params) return params.error();
    hash.params = params.value();
    field = fields.next();
  }
  if (!field) return hash;

  if (PhcOutcome salt = checkSalt(*field); !salt) return salt.error();
  hash.salt = *field;

  field = fields.next();
  if (!field) return hash;
  PhcResult<PhcOutput> output = parseOutput(*field);
  if (!output) return output.error();
  hash.output = output.value();

  if (fields.next()) return PhcError::of(PhcErrorKind::TrailingFields);
  return hash;
}

}  // namespace argonite
