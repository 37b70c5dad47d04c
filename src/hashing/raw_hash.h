// Hashing a password into bare Argon2 output bytes.
#pragma once

#include "argon2/argon2_config.h"
#include "base/result.h"
#include "blocks/block_memory.h"
#include "hashing/options.h"

namespace argonite {

// The bare Argon2 output: `outputLen` bytes (32 when absent), with the given salt as it is or,
// without one, the B64 text of 16 random bytes as the salt.
// Its block memory is drawn on `memory`.
Result<Bytes> compute_raw_hash(ByteView password, const Options& options, MemoryLease& memory);

}  // namespace argonite
