// The one message of each engine error kind.
#include "argon2/argon2_error.h"

namespace argonite {

// Maps each error kind to its fixed text through a switch over the whole enumeration, returning
// views of string literals, which stay valid for the life of the program and need no freeing.
// Without a default label, a compiler that checks switches can point out a kind added without a
// message.
std::string_view argon2ErrorMessage(Argon2Error error) {
  switch (error) {
    case Argon2Error::AssociatedDataTooLong:
      return "associated data is too long";
    case Argon2Error::AlgorithmInvalid:
      return "algorithm identifier invalid";
    case Argon2Error::B64InvalidEncoding:
      return "B64 encoding invalid: invalid Base64 encoding";
    case Argon2Error::B64InvalidLength:
      return "B64 encoding invalid: invalid Base64 length";
    case Argon2Error::KeyIdTooLong:
      return "key ID is too long";
    case Argon2Error::MemoryTooSmall:
      return "memory cost is too small";
    case Argon2Error::MemoryTooLarge:
      return "memory cost is too large";
    case Argon2Error::OutputTooShort:
      return "output is too short";
    case Argon2Error::OutputTooLong:
      return "output is too long";
    case Argon2Error::PasswordTooLong:
      return "password is too long";
    case Argon2Error::SaltTooShort:
      return "salt is too short";
    case Argon2Error::SaltTooLong:
      return "salt is too long";
    case Argon2Error::SecretTooLong:
      return "secret is too long";
    // The two lane errors speak of threads, although the engine computes all lanes on the calling
    // thread.
    case Argon2Error::TooFewLanes:
      return "not enough threads";
    case Argon2Error::TooManyLanes:
      return "too many threads";
    case Argon2Error::TimeTooSmall:
      return "time cost is too small";
    case Argon2Error::VersionInvalid:
      return "invalid version";
  }
  return {};  // not a kind: no message
}

}  // namespace argonite
