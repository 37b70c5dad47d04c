// Each engine error as the text a PHC hash reports for it.
#include "hashing/argon2_phc_errors.h"

#include <gtest/gtest.h>

namespace argonite {
namespace {

// Takes each engine error through two steps, first to a PHC error and then to its text, and
// compares the result with a fixed table.
TEST(Argon2PhcErrors, EveryKindReadsAsItsPhcText) {
  // The mapping loses detail: five kinds share the first text and three the next, so the PHC text
  // alone does not tell which parameter failed. The table is kept by hand, and a new error kind
  // goes untested until it gets a row.
  const std::pair<Argon2Error, const char*> table[] = {
      {Argon2Error::AssociatedDataTooLong, "invalid parameter value: value to long"},
      {Argon2Error::KeyIdTooLong, "invalid parameter value: value to long"},
      {Argon2Error::MemoryTooLarge, "invalid parameter value: value to long"},
      {Argon2Error::SecretTooLong, "invalid parameter value: value to long"},
      {Argon2Error::TooManyLanes, "invalid parameter value: value to long"},
      {Argon2Error::MemoryTooSmall, "invalid parameter value: value to short"},
      {Argon2Error::TooFewLanes, "invalid parameter value: value to short"},
      {Argon2Error::TimeTooSmall, "invalid parameter value: value to short"},
      {Argon2Error::AlgorithmInvalid, "unsupported algorithm"},
      {Argon2Error::B64InvalidEncoding, "invalid Base64 encoding"},
      {Argon2Error::B64InvalidLength, "invalid Base64 length"},
      {Argon2Error::OutputTooShort, "output size too short, expected at least 4 bytes"},
      {Argon2Error::OutputTooLong, "output size too long, expected at most 4294967295 bytes"},
      {Argon2Error::PasswordTooLong, "invalid password"},
      {Argon2Error::SaltTooShort, "salt invalid: value to short"},
      {Argon2Error::SaltTooLong, "salt invalid: value to long"},
      {Argon2Error::VersionInvalid, "invalid algorithm version"},
  };
  for (const auto& [kind, text] : table) {
    // The engine's own message labels a failure because it differs for each kind, even where the
    // PHC texts coincide.
    EXPECT_EQ(phcErrorText(phcErrorFromArgon2(kind)).view(), text)
        << argon2ErrorMessage(kind);
  }
}

}  // namespace
}  // namespace argonite
