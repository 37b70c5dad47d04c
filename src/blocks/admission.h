// Admission of claims: what the budget keeps for the block memory and for its tests.
#pragma once

#include <cstdint>

#include "base/system.h"
#include "blocks/block_memory.h"

namespace argonite {

// `bytes` of the claim's blocks are resident now.
void touchClaim(MemoryClaim& claim, std::uint64_t bytes);

// The blocks go back and the output counts as touched: the claim's computation has ended.
void endClaimComputation(MemoryClaim& claim);

// The limit as last read; the pool of idle areas sizes itself by it.
std::uint64_t blockMemoryLimit();

// The decision of admission, for tests. `limit.room` as just read, `pooled` the bytes of idle
// pooled areas, `untouched` what admitted calls have not touched yet, `reserved` all they hold.
enum class BudgetVerdict { Admit, ReleasePool, Wait, TooLarge };
BudgetVerdict judgeBlockMemory(std::uint64_t bytes, const MemoryLimit& limit, std::uint64_t pooled,
                               std::uint64_t untouched, std::uint64_t reserved);

// What a call needs beside its blocks and output (stacks, the host's own growth meanwhile).
std::uint64_t blockMemoryHeadroom(std::uint64_t limitBytes);

// For tests: bytes admitted and not given back, and claims waiting.
std::uint64_t reservedMemoryBytes();
std::uint64_t waitingClaims();

}  // namespace argonite
