// What the engine offers its own tests: the Argon2 function with a chosen kernel.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "argon2/argon2_config.h"
#include "argon2/argon2_error.h"
#include "argon2/cost_checks.h"
#include "argon2/fill_block.h"
#include "blocks/block_memory.h"

namespace argonite {

inline constexpr std::uint64_t kMaxInputBytes = 0xFFFFFFFF;  // RFC 9106 32-bit length fields

// computeArgon2 with a given block kernel; computeArgon2 passes activeKernel(). Tests use
// this to run every supported kernel.
[[nodiscard]] std::optional<Argon2Error> computeArgon2WithKernel(
    FillBlockFn kernel, const Argon2Config& config, std::span<const std::uint8_t> password,
    std::span<const std::uint8_t> salt, std::span<std::uint8_t> output, MemoryLease& memory);

}  // namespace argonite
