// Random salts: 16 random bytes, encoded.
#include "hashing/random_salt.h"

#include "base/system.h"
#include "phc/b64.h"

namespace argonite {

Result<RandomSaltText> randomSaltText() {
  std::array<std::uint8_t, kRandomSaltBytes> bytes;
  if (Outcome drawn = fillRandom(bytes); !drawn) return std::move(drawn).error();
  RandomSaltText text;
  // 16 bytes always encode to exactly 22 characters.
  PhcResult<std::size_t> encoded = b64Encode(bytes, text);
  wipe(bytes.data(), bytes.size());
  if (!encoded || encoded.value() != text.size()) {
    return makeError(Status::GenericFailure, "failed to encode the random salt");
  }
  return text;
}

}  // namespace argonite
