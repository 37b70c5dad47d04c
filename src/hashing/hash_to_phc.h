// Hashing a password into a PHC string.
#pragma once

#include "argon2/argon2_config.h"
#include "base/result.h"
#include "blocks/block_memory.h"
#include "hashing/options.h"

namespace argonite {

// Hashes a password into a PHC string with a random or the given salt, its block memory drawn
// on `memory`.
Result<String> compute_phc_hash(ByteView password, const Options& options, MemoryLease& memory);

}  // namespace argonite
