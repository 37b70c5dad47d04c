// The Argon2 function: one computation on the calling thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "argon2/argon2_config.h"
#include "argon2/argon2_error.h"
#include "blocks/block_memory.h"

namespace argonite {

// Runs Argon2 (RFC 9106) on the calling thread: takes the block memory first, then checks the
// output buffer and the input lengths, then fills `output`. Nothing is returned on success.
// Never starts a thread, whatever the parallelism. Parameters a validated configuration cannot
// hold (m < 8p, t = 0, p outside 1..2^24-1, unknown version or variant) are refused before
// any memory is taken.
// Its block memory is drawn on `memory`, the caller's lease; one that holds too little (or was
// not admitted) fails the call with MemoryTooLarge.
[[nodiscard]] std::optional<Argon2Error> computeArgon2(const Argon2Config& config,
                                                       std::span<const std::uint8_t> password,
                                                       std::span<const std::uint8_t> salt,
                                                       std::span<std::uint8_t> output,
                                                       MemoryLease& memory);

// The bytes of block memory that computeArgon2 takes for these costs; 0 for costs it refuses
// before taking any.
std::uint64_t argon2BlockBytes(std::uint32_t memoryCost, std::uint32_t parallelism);

// The lease of the block memory that `config` takes, waited for on this thread: for code that
// runs Argon2 outside the addon's calls (native tests, tools).
inline MemoryLease leaseFor(const Argon2Config& config) {
  return MemoryLease::wait(argon2BlockBytes(config.memoryCost, config.parallelism));
}

}  // namespace argonite
