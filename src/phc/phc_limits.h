// The lengths a PHC string may hold: salts, tags and associated data as long as the peers write.
// The numbers live in src/phc/limits.json, which argonite/tools and the command line read too;
// the build passes them in (cmake/sources.cmake).
#pragma once

#include <cstddef>

#include "phc/b64.h"

#if !defined(ARGONITE_PHC_MAXSALTBYTES) || !defined(ARGONITE_PHC_MINHASHBYTES) || \
    !defined(ARGONITE_PHC_MAXHASHBYTES) || !defined(ARGONITE_PHC_MAXDATABYTES)
#error "built without the PHC limits of src/phc/limits.json (cmake/sources.cmake passes them)"
#endif

namespace argonite {

inline constexpr std::size_t kPhcMaxSaltBytes = ARGONITE_PHC_MAXSALTBYTES;
inline constexpr std::size_t kPhcMinHashBytes = ARGONITE_PHC_MINHASHBYTES;
inline constexpr std::size_t kPhcMaxHashBytes = ARGONITE_PHC_MAXHASHBYTES;
inline constexpr std::size_t kPhcMaxDataBytes = ARGONITE_PHC_MAXDATABYTES;

// A salt field of at most the B64 of the longest salt. Only the data pair is longer than the format's
// own bounds: a value of 64 characters, a parameter string of 127 bytes without its data pairs.
// The data value holds the B64 of the longest data, the whole string 127 bytes and one such pair.
inline constexpr std::size_t kPhcMaxSaltChars = b64EncodedLength(kPhcMaxSaltBytes);
inline constexpr std::size_t kPhcMaxPlainValueChars = 64;
inline constexpr std::size_t kPhcMaxPlainParamsLength = 127;
inline constexpr std::size_t kPhcMaxValueChars = b64EncodedLength(kPhcMaxDataBytes);
inline constexpr std::size_t kPhcMaxParamsLength = kPhcMaxPlainParamsLength + 1 + 5 + kPhcMaxValueChars;

// "$" 32 "$v=" 10 "$" parameters "$" salt "$" hash: the longest string a valid PhcHash gives.
inline constexpr std::size_t kPhcMaxLength =
    1 + 32 + 3 + 10 + 1 + kPhcMaxParamsLength + 1 + kPhcMaxSaltChars + 1 + b64EncodedLength(kPhcMaxHashBytes);

}  // namespace argonite
