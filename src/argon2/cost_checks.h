// The checks of m, t and p that the configuration and the engine share.
#pragma once

#include <cstdint>
#include <optional>

#include "argon2/argon2_error.h"

namespace argonite {

inline constexpr std::uint32_t kMaxLanes = 0xFFFFFF;  // 2^24 - 1

// The first of m, t, p that Argon2 refuses, in this order. 8p is taken in 64 bits: a huge p
// must not wrap into a small product.
constexpr std::optional<Argon2Error> checkCosts(std::uint32_t memoryCost, std::uint32_t timeCost,
                                                std::uint32_t parallelism) {
  if (memoryCost < 8 || memoryCost < 8 * std::uint64_t{parallelism}) {
    return Argon2Error::MemoryTooSmall;
  }
  if (timeCost == 0) return Argon2Error::TimeTooSmall;
  if (parallelism == 0) return Argon2Error::TooFewLanes;
  if (parallelism > kMaxLanes) return Argon2Error::TooManyLanes;
  return std::nullopt;
}

}  // namespace argonite
