// Hashing a password into bare output bytes: configuration, salt, Argon2.
#include "hashing/raw_hash.h"

#include "argon2/argon2.h"
#include "hashing/argon2_params.h"
#include "hashing/random_salt.h"

namespace argonite {

Result<Bytes> compute_raw_hash(ByteView password, const Options& options, MemoryLease& memory) {
  Result<Argon2Config> config = build_argon2_config(options);
  if (!config) return std::move(config).error();

  Bytes output;
  if (!output.allocate(options.outputLen.value_or(kDefaultOutputLength))) {
    // Only a huge outputLen gets here (on 32-bit, 2 GiB or more).
    return makeError(Status::GenericFailure, argon2ErrorMessage(Argon2Error::OutputTooLong));
  }

  // Without a given salt, the ASCII of a random salt's B64 text is the salt itself.
  RandomSaltText randomText;
  ByteView salt;
  if (options.salt) {
    salt = view(*options.salt);
  } else {
    Result<RandomSaltText> drawn = randomSaltText();
    if (!drawn) return std::move(drawn).error();
    randomText = drawn.value();
    salt = ByteView(reinterpret_cast<const std::uint8_t*>(randomText.data()), randomText.size());
  }

  std::optional<Argon2Error> failed =
      computeArgon2(config.value(), password, salt, std::span(output.data(), output.size()), memory);
  if (failed) {
    // Argon2 writes the output last, after everything that can fail.
    output.discardUnwritten();
    return makeError(Status::GenericFailure, argon2ErrorMessage(*failed));
  }
  return output;
}

}  // namespace argonite
