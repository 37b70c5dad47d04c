// Engine errors as PHC-layer errors, one kind at a time.
#include "hashing/argon2_phc_errors.h"

#include <cstdint>

namespace argonite {

// Translates engine failures through one switch that keeps no state, folding several engine kinds
// into one PHC error where the PHC side is coarser.
PhcError phcErrorFromArgon2(Argon2Error error) noexcept {
  switch (error) {
    case Argon2Error::AssociatedDataTooLong:
    case Argon2Error::KeyIdTooLong:
    case Argon2Error::MemoryTooLarge:
    case Argon2Error::SecretTooLong:
    case Argon2Error::TooManyLanes:
      // Which parameter was at fault is lost here: too much memory and too many lanes give the
      // same error.
      return PhcError::paramValue(ValueFault::ValueTooLong);
    case Argon2Error::MemoryTooSmall:
    case Argon2Error::TooFewLanes:
    case Argon2Error::TimeTooSmall:
      return PhcError::paramValue(ValueFault::ValueTooShort);
    case Argon2Error::AlgorithmInvalid:
      return PhcError::of(PhcErrorKind::UnsupportedAlgorithm);
    case Argon2Error::B64InvalidEncoding:
      return PhcError::base64(B64Fault::BadEncoding);
    case Argon2Error::B64InvalidLength:
      return PhcError::base64(B64Fault::BadLength);
    case Argon2Error::OutputTooShort:
      // The bound travels with the error; 4 is the same minimum that build_argon2_config enforces.
      return PhcError::outputLength(LengthRelation::TooShort, 4);
    case Argon2Error::OutputTooLong:
      return PhcError::outputLength(LengthRelation::TooLong, UINT32_MAX);
    case Argon2Error::PasswordTooLong:
      return PhcError::of(PhcErrorKind::InvalidPassword);
    case Argon2Error::SaltTooShort:
      return PhcError::salt(ValueFault::ValueTooShort);
    case Argon2Error::SaltTooLong:
      return PhcError::salt(ValueFault::ValueTooLong);
    case Argon2Error::VersionInvalid:
      return PhcError::of(PhcErrorKind::InvalidVersion);
  }
  // Reached only by a value that matches no case. Without a default label, compilers that check
  // enum switches can warn when a new kind is not handled above.
  return PhcError::of(PhcErrorKind::UnsupportedAlgorithm);
}

}  // namespace argonite
