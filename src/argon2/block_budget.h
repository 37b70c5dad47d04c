// The memory of running calls, kept under the process's memory limit.
#pragma once

#include <chrono>
#include <cstdint>

#include "base/system.h"

namespace argonite {

// The memory of the calls now running, kept under the process's memory limit
// (src/base/system.h): a call claims its blocks and its output before it takes them and gives
// them back after. Overcommitted memory fails only when touched, and in a container that means
// the kernel kills the process, so nothing is taken that the limit cannot back.
//
// One queue, in order of arrival, serves every call. A claim that fits beside the running ones
// is admitted; one that fits alone but not now waits, holding no thread (its owner hears of the
// outcome through `decided`), or is refused at once if its owner cannot wait; one that can
// never fit (larger than the limit, or with nothing admitted left to wait for) is refused.
// Admission counts what admitted calls have not touched yet as taken: the limit's room shows
// only what is resident.
struct MemoryClaim {
  enum class State : std::uint8_t { New, Waiting, Admitted, Refused, Withdrawn };

  std::uint64_t blockBytes = 0;
  std::uint64_t outputBytes = 0;
  // For a claim that waits: called once it is admitted or refused, outside the budget's lock,
  // on whichever thread decided. The claim must stay alive until then, unless withdrawn.
  void (*decided)(MemoryClaim& claim) = nullptr;

  // The budget's own, under its lock.
  State state = State::New;
  bool mayWait = false;
  bool inCall = false;  // its owner learns the outcome from claimMemory's return value
  MemoryClaim* next = nullptr;
  std::uint64_t heldBlocks = 0;
  std::uint64_t heldOutput = 0;
  std::uint64_t untouched = 0;
};

// Admitted or Refused at once, or Waiting (only with `mayWait`; `decided` follows). Without
// `mayWait`, a claim that does not fit now, or finds others waiting, is refused.
MemoryClaim::State claimMemory(MemoryClaim& claim, bool mayWait);

// Takes a waiting claim out of the queue: true if it was waiting (`decided` will not be
// called), false if it had been decided already.
bool withdrawClaim(MemoryClaim& claim);

// `bytes` of the claim's blocks are resident now.
void touchClaim(MemoryClaim& claim, std::uint64_t bytes);
// Gives back the blocks, or the output (written by now, hence touched), of an admitted claim.
void releaseClaimBlocks(MemoryClaim& claim);
void releaseClaimOutput(MemoryClaim& claim);

// Decides the waiting claims again on a fresh reading of the limit. Admissions follow every
// release; this is for what no release announces (a raised limit, the application shrinking):
// whoever has claims waiting calls it now and then (kRecheckInterval).
void recheckWaitingClaims();
inline constexpr std::chrono::milliseconds kRecheckInterval{250};

// For code that runs Argon2 outside the addon's calls (native tests, tools): claims `bytes` of
// blocks, waiting on this thread if it must. False when refused.
[[nodiscard]] bool reserveBlockMemory(MemoryClaim& claim, std::uint64_t bytes);

// The claim whose blocks computations on this thread draw on (BlockMemory), while in scope.
class ComputeUnderClaim {
 public:
  explicit ComputeUnderClaim(MemoryClaim& claim);
  ComputeUnderClaim(const ComputeUnderClaim&) = delete;
  ComputeUnderClaim& operator=(const ComputeUnderClaim&) = delete;
  // The blocks go back and the output counts as touched: the computation has ended.
  ~ComputeUnderClaim();
};
MemoryClaim* claimOfThisThread();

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
