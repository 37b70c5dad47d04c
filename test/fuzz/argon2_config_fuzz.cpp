// build_argon2_config on every combination of present and absent fields and any 32-bit
// values, against the rules written out plainly: defaults, then the first failing check.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "argon2/argon2_error.h"
#include "fuzz_input.h"
#include "hashing/argon2_params.h"

namespace {

using namespace argonite;

std::optional<Argon2Error> expectedFailure(std::uint64_t m, std::uint64_t t, std::uint64_t p,
                                           std::optional<std::uint32_t> outputLen) {
  if (m < 8 || m < 8 * p) return Argon2Error::MemoryTooSmall;
  if (t == 0) return Argon2Error::TimeTooSmall;
  if (p == 0) return Argon2Error::TooFewLanes;
  if (p >= (1u << 24)) return Argon2Error::TooManyLanes;
  if (outputLen && *outputLen < 4) return Argon2Error::OutputTooShort;
  return std::nullopt;
}

// Small values are where the limits are; the top bit of the choice picks a full 32-bit value.
std::uint32_t number(fuzz::Input& in) {
  const std::uint8_t choice = in.byte();
  return (choice & 0x80) ? in.u32() : choice;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t present = in.byte();
  Options options;
  if (present & 1) options.memoryCost = number(in);
  if (present & 2) options.timeCost = number(in);
  if (present & 4) options.parallelism = number(in);
  if (present & 8) options.outputLen = number(in);
  if (present & 16) options.algorithm = static_cast<Algorithm>(in.byte() % 3);
  if (present & 32) options.version = in.byte() % 2 ? Version::V0x13 : Version::V0x10;
  if (present & 64) {
    std::span<const std::uint8_t> secret = in.bytes(64);
    options.secret.emplace();
    fuzz::check(options.secret->assign(secret.data(), secret.size()));
  }

  const std::uint32_t m = options.memoryCost.value_or(19456);
  const std::uint32_t t = options.timeCost.value_or(2);
  const std::uint32_t p = options.parallelism.value_or(1);
  const std::optional<Argon2Error> failure = expectedFailure(m, t, p, options.outputLen);

  Result<Argon2Config> config = build_argon2_config(options);
  if (failure) {
    fuzz::check(!config.ok());
    fuzz::check(config.error().status == Status::InvalidArg);
    fuzz::check(std::string_view(config.error().message) == argon2ErrorMessage(*failure));
    return 0;
  }
  fuzz::check(config.ok());
  const Argon2Config& c = config.value();
  fuzz::check(c.memoryCost == m && c.timeCost == t && c.parallelism == p);
  fuzz::check(c.outputLength == options.outputLen);
  fuzz::check(c.associatedData.empty());
  fuzz::check(c.version == (options.version == Version::V0x10 ? 0x10u : 0x13u));
  fuzz::check(c.variant == options.algorithm.value_or(Algorithm::Argon2id));
  fuzz::check(c.secret.has_value() == options.secret.has_value());
  if (c.secret) {
    fuzz::check(c.secret->data() == options.secret->data());
    fuzz::check(c.secret->size() == options.secret->size());
  }
  return 0;
}
