// The layout and settings of one computation, as the passes see them.
#pragma once

#include <cstdint>

#include "argon2/argon2_config.h"
#include "blocks/block.h"
#include "argon2/fill_block.h"

namespace argonite {

// The memory layout and settings of one computation. Lane l holds blocks
// [l * laneLength, (l + 1) * laneLength); a lane is four segments (slices) of segmentLength.
struct Argon2Instance {
  Block* memory = nullptr;
  std::uint32_t blockCount = 0;  // m' = 4p * floor(max(m, 8p) / 4p)
  std::uint32_t lanes = 0;
  std::uint32_t laneLength = 0;
  std::uint32_t segmentLength = 0;
  std::uint32_t passes = 0;
  Argon2Variant variant = Argon2Variant::Argon2id;
  std::uint32_t version = kArgon2Version13;
  FillBlockFn fill = nullptr;
};

inline constexpr std::uint32_t kSyncPoints = 4;

}  // namespace argonite
