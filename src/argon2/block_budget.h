// The block memory of running calls, kept under the process's memory limit.
#pragma once

#include <cstdint>

#include "base/system.h"

namespace argonite {

// The block memory of the calls now running, kept under the process's memory limit
// (src/base/system.h): a call reserves its bytes before it takes an area and gives them back
// after. Overcommitted memory fails only when touched, and in a container that means the
// kernel kills the process, so nothing is taken that the limit cannot back.
//
// A call that fits the limit alone but not beside the running ones waits for them, in order
// of arrival; it is refused only when it can never fit: larger than the limit, or with no
// call of this process left to wait for. No lock is held while hashing; only a waiting call
// holds its thread.

// False when `bytes` cannot be had (the "too large" case); may wait first.
[[nodiscard]] bool reserveBlockMemory(std::uint64_t bytes);
void releaseBlockMemory(std::uint64_t bytes);

// The limit as last read; the pool of idle areas sizes itself by it.
std::uint64_t blockMemoryLimit();

// The decision behind reserveBlockMemory, for tests. `limit.room` as just read, `pooled` the
// bytes of idle pooled areas, `reserved` those of running calls, `idleRoom` the room (pool
// included) measured when none was running.
enum class BudgetVerdict { Admit, ReleasePool, Wait, TooLarge };
BudgetVerdict judgeBlockMemory(std::uint64_t bytes, const MemoryLimit& limit, std::uint64_t pooled,
                               std::uint64_t reserved, std::uint64_t idleRoom);

// What new reservations may still take, pool included (judgeBlockMemory's arguments).
std::uint64_t blockMemoryAvailable(const MemoryLimit& limit, std::uint64_t pooled,
                                   std::uint64_t reserved, std::uint64_t idleRoom);

// What a call needs beside its blocks (output, stacks, the host's own growth meanwhile).
std::uint64_t blockMemoryHeadroom(std::uint64_t limitBytes);

}  // namespace argonite
