// Options to the engine configuration: defaults, then the checks in order.
#include "hashing/argon2_params.h"

#include "argon2/argon2.h"

namespace argonite {
namespace {

// Fills absent options with defaults and rejects bad costs or a short output before attaching the
// optional inputs. The block size is worked out from the options alone, so it needs no finished
// configuration.
Error invalid(Argon2Error kind) {
  return makeError(Status::InvalidArg, argon2ErrorMessage(kind));
}

}  // namespace

Result<Argon2Config> build_argon2_config(const Options& options) {
  Argon2Config config;
  config.memoryCost = options.memoryCost.value_or(kDefaultMemoryCost);
  config.timeCost = options.timeCost.value_or(kDefaultTimeCost);
  config.parallelism = options.parallelism.value_or(kDefaultParallelism);
  config.outputLength = options.outputLen;

  if (auto error = checkCosts(config.memoryCost, config.timeCost, config.parallelism)) {
    return invalid(*error);
  }
  // An absent length skips this check; 3 is refused and 4 passes.
  if (config.outputLength && *config.outputLength < 4) return invalid(Argon2Error::OutputTooShort);

  if (options.secret) config.secret = view(*options.secret);
  if (options.associatedData) config.associatedData = view(*options.associatedData);
  // Only an explicit V0x10 selects the older version; an absent one counts as V0x13.
  config.version = options.version.value_or(Version::V0x13) == Version::V0x10 ? kArgon2Version10
                                                                              : kArgon2Version13;
  config.variant = options.algorithm.value_or(Algorithm::Argon2id);
  return config;
}

// Must fall back to the same defaults as build_argon2_config, or the size would not match the
// configuration. Checks no costs itself.
std::uint64_t hashBlockBytes(const Options& options) {
  return argon2BlockBytes(options.memoryCost.value_or(kDefaultMemoryCost),
                          options.parallelism.value_or(kDefaultParallelism));
}

}  // namespace argonite
