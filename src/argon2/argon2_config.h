#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/memory.h"

namespace argonite {

enum class Argon2Variant : std::uint8_t { Argon2d = 0, Argon2i = 1, Argon2id = 2 };

inline constexpr std::uint32_t kArgon2Version10 = 0x10;
inline constexpr std::uint32_t kArgon2Version13 = 0x13;

// One call's validated settings. The byte views refer to memory the caller keeps alive for
// the duration of the call.
struct Argon2Config {
  std::optional<std::uint32_t> outputLength;  // T; when set the output must be exactly this long
  std::uint32_t memoryCost = 19456;           // m in KiB, as requested (H0 takes this, not m')
  std::uint32_t timeCost = 2;                 // t
  std::uint32_t parallelism = 1;              // p
  ByteView keyId;                             // validated elsewhere, never computed with
  ByteView associatedData;                    // X
  std::uint32_t version = kArgon2Version13;
  std::optional<ByteView> secret;             // K; absent and empty compute the same
  Argon2Variant variant = Argon2Variant::Argon2id;
};

}  // namespace argonite
