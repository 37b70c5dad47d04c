// The validated settings of one Argon2 call, and the defaults of a call that names none.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/memory.h"

namespace argonite {

enum class Argon2Variant : std::uint8_t { Argon2d = 0, Argon2i = 1, Argon2id = 2 };

inline constexpr std::uint32_t kArgon2Version10 = 0x10;
inline constexpr std::uint32_t kArgon2Version13 = 0x13;

// The hashing options and a stored string's missing settings fall back to these too.
inline constexpr std::uint32_t kDefaultMemoryCost = 19456;
inline constexpr std::uint32_t kDefaultTimeCost = 2;
inline constexpr std::uint32_t kDefaultParallelism = 1;
inline constexpr std::uint32_t kDefaultOutputLength = 32;

// One call's validated settings. The byte views refer to memory the caller keeps alive for
// the duration of the call.
struct Argon2Config {
  std::optional<std::uint32_t> outputLength;  // T; when set the output must be exactly this long
  // m in KiB as requested (H0 takes this, not m'), t and p.
  std::uint32_t memoryCost = kDefaultMemoryCost;
  std::uint32_t timeCost = kDefaultTimeCost;
  std::uint32_t parallelism = kDefaultParallelism;
  ByteView associatedData;  // X
  std::uint32_t version = kArgon2Version13;
  std::optional<ByteView> secret;  // K; absent and empty compute the same
  Argon2Variant variant = Argon2Variant::Argon2id;
};

}  // namespace argonite
