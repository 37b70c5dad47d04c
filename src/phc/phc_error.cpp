// The PHC layer's error: its constructors and its text.
#include "phc/phc_error.h"

#include "phc/decimal.h"

namespace argonite {

// Builds PhcError values and turns them into messages. The factories all start from of(), directly
// or through another factory, and then set just the fields their kind uses, which keeps comparison
// by value meaningful. phcErrorText chooses the text by kind and leaves the second half of value
// and salt errors to appendValueFault. The message is built in a fixed buffer, where append cuts
// off what does not fit, so a longer text needs a larger PhcErrorText.
PhcError PhcError::of(PhcErrorKind kind) noexcept {
  PhcError error;
  error.kind = kind;
  return error;
}

PhcError PhcError::base64(B64Fault fault) noexcept {
  PhcError error = of(PhcErrorKind::Base64Error);
  error.b64Fault = fault;
  return error;
}

// byteCount is the limit that the message states ("at least" or "at most"), not the length that
// was refused.
PhcError PhcError::outputLength(LengthRelation relation, std::uint32_t byteCount) noexcept {
  PhcError error = of(PhcErrorKind::OutputLength);
  error.relation = relation;
  error.byteCount = byteCount;
  return error;
}

PhcError PhcError::paramValue(ValueFault fault) noexcept {
  PhcError error = of(PhcErrorKind::InvalidParameterValue);
  error.valueFault = fault;
  return error;
}

// Passing BadCharacter to paramValue is right here only because the character is filled in
// straight after.
PhcError PhcError::paramValueCharacter(Utf8Char character) noexcept {
  PhcError error = paramValue(ValueFault::BadCharacter);
  error.character = character;
  return error;
}

PhcError PhcError::salt(ValueFault fault) noexcept {
  PhcError error = of(PhcErrorKind::InvalidSalt);
  error.valueFault = fault;
  return error;
}

PhcError PhcError::saltCharacter(Utf8Char character) noexcept {
  PhcError error = salt(ValueFault::BadCharacter);
  error.character = character;
  return error;
}

namespace {

// Writes only the part after the prefix, so the caller must append "invalid parameter value: " or
// "salt invalid: " first.
void appendValueFault(PhcErrorText& text, const PhcError& error) noexcept {
  switch (error.valueFault) {
    case ValueFault::BadCharacter:
      text.append("contains invalid character: '");
      // At most 4 bytes, so the longest message is 25 + 29 + 4 + 1 = 59 characters of the 64.
      text.append(error.character.view());
      text.append("'");
      return;
    case ValueFault::BadFormat:
      text.append("value format is invalid");
      return;
    case ValueFault::MalformedValue:
      text.append("value malformed");
      return;
    case ValueFault::ValueTooLong:
      // "to", not "too": callers match on these texts word for word, so they stay as they are.
      text.append("value to long");
      return;
    case ValueFault::ValueTooShort:
      // Spelled "to" under the same rule as the text above.
      text.append("value to short");
      return;
  }
}

}  // namespace

PhcErrorText phcErrorText(const PhcError& error) noexcept {
  PhcErrorText text;
  // There is no default case: each kind is listed, and a kind added without a case here would give
  // an empty message.
  switch (error.kind) {
    case PhcErrorKind::UnsupportedAlgorithm:
      text.append("unsupported algorithm");
      break;
    case PhcErrorKind::Base64Error:
      // In b64.cpp BadLength means that the result does not fit the output buffer; a text of 4k +
      // 1 characters is reported as BadEncoding.
      text.append(error.b64Fault == B64Fault::BadLength ? "invalid Base64 length"
                                                        : "invalid Base64 encoding");
      break;
    case PhcErrorKind::OutputLength:
      text.append(error.relation == LengthRelation::TooShort
                      ? "output size too short, expected at least "
                      : "output size too long, expected at most ");
      // The temporary DecimalText lives until the end of this statement, and append has copied its
      // digits by then. With ten digits the message takes 41 + 10 + 6 = 57 characters.
      text.append(formatDecimal(error.byteCount).view());
      text.append(" bytes");
      break;
    case PhcErrorKind::DuplicateParameter:
      text.append("duplicate parameter");
      break;
    case PhcErrorKind::InvalidParameterName:
      text.append("invalid parameter name");
      break;
    case PhcErrorKind::InvalidParameterValue:
      text.append("invalid parameter value: ");
      appendValueFault(text, error);
      break;
    case PhcErrorKind::TooManyParameters:
      // In params.cpp this kind comes from length limits in bytes; pairs are not counted there.
      text.append("maximum number of parameters reached");
      break;
    case PhcErrorKind::InvalidPassword:
      text.append("invalid password");
      break;
    case PhcErrorKind::MissingField:
      text.append("password hash string missing field");
      break;
    case PhcErrorKind::TrailingFields:
      text.append("password hash string contains trailing characters");
      break;
    case PhcErrorKind::InvalidSalt:
      text.append("salt invalid: ");
      appendValueFault(text, error);
      break;
    case PhcErrorKind::InvalidVersion:
      text.append("invalid algorithm version");
      break;
  }
  return text;
}

}  // namespace argonite
