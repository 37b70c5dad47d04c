// The texts of PHC errors that do not come from the parser.
#include "phc/phc_error.h"

#include <gtest/gtest.h>

namespace argonite {
namespace {

// Kinds the parser never reports; their texts are only checked here.
TEST(PhcErrorText, KindsOutsideTheParser) {
  // The euro sign, U+20AC, takes three bytes in UTF-8. The size of 3 keeps the zero in the fourth
  // slot out of the message, whose expected text has nothing between the third byte and the
  // closing quote.
  Utf8Char euro;
  euro.bytes = {'\xE2', '\x82', '\xAC', 0};
  euro.size = 3;
  // The same ValueFault reads differently under paramValue and salt, since each puts its own
  // prefix first. A bound reads "at least" for TooShort and "at most" for TooLong, and 4294967295
  // must print unsigned, with all ten digits.
  const std::pair<PhcError, const char*> cases[] = {
      {PhcError::of(PhcErrorKind::UnsupportedAlgorithm), "unsupported algorithm"},
      {PhcError::of(PhcErrorKind::InvalidPassword), "invalid password"},
      {PhcError::of(PhcErrorKind::InvalidVersion), "invalid algorithm version"},
      {PhcError::of(PhcErrorKind::DuplicateParameter), "duplicate parameter"},
      {PhcError::outputLength(LengthRelation::TooShort, 4),
       "output size too short, expected at least 4 bytes"},
      {PhcError::outputLength(LengthRelation::TooLong, 64),
       "output size too long, expected at most 64 bytes"},
      {PhcError::outputLength(LengthRelation::TooLong, 4294967295u),
       "output size too long, expected at most 4294967295 bytes"},
      {PhcError::paramValue(ValueFault::ValueTooShort), "invalid parameter value: value to short"},
      {PhcError::salt(ValueFault::BadFormat), "salt invalid: value format is invalid"},
      {PhcError::salt(ValueFault::MalformedValue), "salt invalid: value malformed"},
      {PhcError::saltCharacter(euro), "salt invalid: contains invalid character: '\xE2\x82\xAC'"},
      {PhcError::base64(B64Fault::BadLength), "invalid Base64 length"},
  };
  // The comparison ends before the temporary error text is destroyed, so its view needs no named
  // owner.
  for (const auto& [error, text] : cases) EXPECT_EQ(phcErrorText(error).view(), text);
}

}  // namespace
}  // namespace argonite
