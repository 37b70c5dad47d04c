// The engine's error kinds.
#pragma once

#include <cstdint>
#include <string_view>

namespace argonite {

// Failures of the Argon2 function and of its configuration; each has exactly one message.
// B64InvalidEncoding, B64InvalidLength and KeyIdTooLong are produced nowhere: they are kept
// because the documented error tables (messages and their PHC-path texts) list them.
enum class Argon2Error : std::uint8_t {
  AssociatedDataTooLong,
  AlgorithmInvalid,
  B64InvalidEncoding,
  B64InvalidLength,
  KeyIdTooLong,
  MemoryTooSmall,
  MemoryTooLarge,
  OutputTooShort,
  OutputTooLong,
  PasswordTooLong,
  SaltTooShort,
  SaltTooLong,
  SecretTooLong,
  TooFewLanes,
  TooManyLanes,
  TimeTooSmall,
  VersionInvalid,
};

std::string_view argon2ErrorMessage(Argon2Error error);

}  // namespace argonite
