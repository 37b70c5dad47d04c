// H', the variable-length hash built on BLAKE2b.
#pragma once

#include <cstdint>
#include <span>

namespace argonite {

// H' of RFC 9106 section 3.3: a digest of any length from 1 to 2^32 - 1 bytes.
// The input is the concatenation of `parts`.
void blake2bLong(std::span<std::uint8_t> out, std::span<const std::span<const std::uint8_t>> parts);

}  // namespace argonite
