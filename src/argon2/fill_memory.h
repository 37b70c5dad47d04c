// Filling the block memory: first blocks, passes and the final tag.
#pragma once

#include <cstdint>
#include <span>

#include "argon2/initial_hash.h"
#include "argon2/instance.h"

namespace argonite {

// B[l][0] = H'(H0 || 0 || l) and B[l][1] = H'(H0 || 1 || l) for every lane l.
void fillFirstBlocks(const Argon2Instance& instance, const std::uint8_t (&h0)[kPrehashBytes]);

// The t passes: slice after slice; within a slice the lanes' segments, which are
// independent, advance a few at a time in turns on the calling thread.
void fillMemory(const Argon2Instance& instance);

// The tag: H'^T of the xor of the last block of every lane.
void finalizeTag(const Argon2Instance& instance, std::span<std::uint8_t> tag);

}  // namespace argonite
