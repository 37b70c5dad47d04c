// The decoded options of one call.
#pragma once

#include <cstdint>
#include <optional>

#include "argon2/argon2_config.h"
#include "base/memory.h"

namespace argonite {

// The numbers JavaScript passes; Algorithm values are Argon2's own type numbers y.
using Algorithm = Argon2Variant;
enum class Version : std::uint8_t { V0x10 = 0, V0x13 = 1 };

// The decoded options object. Absent fields take their defaults when the configuration is
// built; `secret`, `salt` and `associatedData` are copies taken when the options were read.
struct Options {
  std::optional<std::uint32_t> memoryCost;
  std::optional<std::uint32_t> timeCost;
  std::optional<std::uint32_t> outputLen;
  std::optional<std::uint32_t> parallelism;
  std::optional<Algorithm> algorithm;
  std::optional<Version> version;
  std::optional<Bytes> secret;
  std::optional<Bytes> salt;
  std::optional<Bytes> associatedData;
};

inline ByteView view(const Bytes& bytes) {
  return ByteView(bytes.data(), bytes.size());
}

}  // namespace argonite
