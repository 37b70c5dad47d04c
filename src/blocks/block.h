// The Argon2 block type.
#pragma once

#include <cstddef>
#include <cstdint>

namespace argonite {

// One Argon2 block: 1024 bytes seen as 128 little-endian 64-bit words.
inline constexpr std::size_t kBlockBytes = 1024;
inline constexpr std::size_t kBlockWords = kBlockBytes / 8;

struct alignas(64) Block {
  std::uint64_t v[kBlockWords];
};

static_assert(sizeof(Block) == kBlockBytes);

}  // namespace argonite
