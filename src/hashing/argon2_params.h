// Options to the engine configuration.
#pragma once

#include "argon2/argon2_config.h"
#include "argon2/argon2_error.h"
#include "argon2/cost_checks.h"
#include "base/result.h"
#include "hashing/options.h"

namespace argonite {

// Defaults for absent fields, then the checks in order; the first failure is an InvalidArg
// Error with the Argon2 message. The secret refers into `options` for as long as it lives.
Result<Argon2Config> build_argon2_config(const Options& options);

// The block memory that hashing with these options takes; 0 where it takes none.
std::uint64_t hashBlockBytes(const Options& options);

}  // namespace argonite
