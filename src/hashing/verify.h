// Verifying a password against a stored PHC string.
#pragma once

#include <string_view>

#include "base/result.h"
#include "hashing/options.h"

namespace argonite {

// Whether `password` (its bytes as given) matches the stored PHC string. Errors for a string
// that does not parse, for invalid cost options and for block memory that cannot be had
// (GenericFailure "memory cost is too large"); every other mismatch or failure is false.
Result<bool> compute_verify(std::string_view hashed, std::string_view password,
                            const Options& options);

// The block memory that verifying against `hashed` takes; 0 where it takes none.
std::uint64_t verifyBlockBytes(std::string_view hashed);

}  // namespace argonite
