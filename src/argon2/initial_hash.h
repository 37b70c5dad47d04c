// H0, the initial hash of one computation.
#pragma once

#include <cstdint>
#include <span>

#include "argon2/argon2_config.h"

namespace argonite {

inline constexpr std::size_t kPrehashBytes = 64;

// H0 of RFC 9106 section 3.2, from p, T, m (as requested), t, v, y, P, S, K and X.
void initialHash(std::uint8_t (&h0)[kPrehashBytes], const Argon2Config& config,
                 std::uint32_t tagLength, std::span<const std::uint8_t> password,
                 std::span<const std::uint8_t> salt);

}  // namespace argonite
