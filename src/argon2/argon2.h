// The Argon2 function: one computation on the calling thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "argon2/argon2_config.h"
#include "argon2/argon2_error.h"

namespace argonite {

// Runs Argon2 (RFC 9106) on the calling thread: takes the block memory first, then checks the
// output buffer and the input lengths, then fills `output`. Nothing is returned on success.
// Never starts a thread, whatever the parallelism. Parameters a validated configuration cannot
// hold (m < 8p, t = 0, p outside 1..2^24-1, unknown version or variant) are refused before
// any memory is taken.
[[nodiscard]] std::optional<Argon2Error> computeArgon2(const Argon2Config& config,
                                                       std::span<const std::uint8_t> password,
                                                       std::span<const std::uint8_t> salt,
                                                       std::span<std::uint8_t> output);

// The bytes of block memory that computeArgon2 takes for these costs; 0 for costs it refuses
// before taking any.
std::uint64_t argon2BlockBytes(std::uint32_t memoryCost, std::uint32_t parallelism);

}  // namespace argonite
