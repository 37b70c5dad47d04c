// Block memory, the one way in for the engine and the binding: one call's blocks (BlockMemory),
// the claims that admit calls under the memory limit, and the release of idle areas.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "blocks/area.h"
#include "blocks/block.h"

namespace argonite {

// The memory of the calls now running, kept under the process's memory limit
// (src/base/system.h): a call claims its blocks and its output before it takes them and gives
// them back after. Overcommitted memory fails only when touched, and in a container that means
// the kernel kills the process, so nothing is taken that the limit cannot back.
//
// One queue, in order of arrival, serves every call. A claim that fits beside the running ones
// is admitted; one that fits alone but not now waits, holding no thread (its owner hears of the
// outcome through `decided`), or is turned away as busy at once if its owner cannot wait; one
// that can never fit (larger than the limit, or with nothing admitted left to wait for) is
// refused. Admission counts what admitted calls have not touched yet as taken: the limit's
// room shows only what is resident.
struct MemoryClaim {
  enum class State : std::uint8_t { New, Waiting, Admitted, Busy, Refused, Withdrawn };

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

// Admitted, Busy or Refused at once, or Waiting (only with `mayWait`; `decided` follows).
// Without `mayWait`, a claim that does not fit now, or finds others waiting, is Busy.
MemoryClaim::State claimMemory(MemoryClaim& claim, bool mayWait);

// Takes a waiting claim out of the queue: true if it was waiting (`decided` will not be
// called), false if it had been decided already.
bool withdrawClaim(MemoryClaim& claim);

// Gives back the blocks, or the output (written by now, hence touched), of an admitted claim.
void releaseClaimBlocks(MemoryClaim& claim);
void releaseClaimOutput(MemoryClaim& claim);

// Decides the waiting claims again on a fresh reading of the limit. Admissions follow every
// release; this is for what no release announces (a raised limit, the application shrinking):
// whoever has claims waiting calls it now and then (kRecheckInterval).
void recheckWaitingClaims();
inline constexpr std::chrono::milliseconds kRecheckInterval{250};

// The memory admitted for one computation: its claim's blocks and output, given back by the
// destructor (whatever is still held). The engine takes it as an argument and draws its blocks
// on it; an empty lease, or one over a claim that was not admitted, has no memory to give.
class MemoryLease {
 public:
  MemoryLease() = default;
  // A claim made and decided here, this thread waiting for it if it must (native tests, tools);
  // not admitted if refused.
  static MemoryLease wait(std::uint64_t blockBytes, std::uint64_t outputBytes = 0);
  // Over a claim its owner keeps and has had decided (the binding's calls: a waiting claim
  // must stay where the queue links it). The claim must outlive the lease.
  static MemoryLease over(MemoryClaim& claim);

  MemoryLease(MemoryLease&& other) noexcept;
  MemoryLease& operator=(MemoryLease&& other) noexcept;
  ~MemoryLease();

  bool admitted() const {
    return claim_ != nullptr && claim_->state == MemoryClaim::State::Admitted;
  }
  // The computation has ended: the blocks go back and the output, written by now, counts as
  // touched; the output itself stays held until the lease goes.
  void endComputation();

 private:
  friend class BlockMemory;
  MemoryLease(MemoryClaim* claim, bool owned) : claim_(claim), owned_(owned) {}
  void reset();

  MemoryClaim* claim_ = nullptr;
  bool owned_ = false;  // wait()'s own claim, freed with the lease
};

// The block memory of one call, drawn on its lease: a pooled area of the right size if there
// is one, else a new one, its pages faulted in before the computation starts so that the
// budget can count them as taken from then on (MemoryClaim); not zero-filled (no block is read
// before it is written). Goes back to the pool after. The lease must outlive it.
class BlockMemory {
 public:
  BlockMemory() = default;
  BlockMemory(const BlockMemory&) = delete;
  BlockMemory& operator=(const BlockMemory&) = delete;
  ~BlockMemory();

  // False when the memory cannot be had: too large for the platform, more than the lease
  // holds (or a lease not admitted), or the allocation failed even with the pool emptied.
  [[nodiscard]] bool allocate(MemoryLease& lease, std::uint64_t blocks);

  Block* blocks() const { return area_.blocks; }
  // Set once computation starts writing; only then is there anything to wipe.
  void markWritten() { area_.written = true; }

 private:
  void faultIn();

  BlockArea area_;
  MemoryClaim* claim_ = nullptr;
};

// Finished areas wait in a pool for the next call of their size (idle_pool.h) and go back to
// the system once idle for kBlockAreaIdleTime, when the pool is next used or when whoever
// hashes calls releaseDueBlockAreas (the addon does, from a timer): memory comes back after
// the last hash without waiting for another one.
inline constexpr std::chrono::milliseconds kBlockAreaIdleTime{1000};
// Areas from kLargeBlockAreaBytes on wait longer: a fresh one costs a fault and a kernel-zeroed
// huge page per 2 MiB, and in a virtual machine whose balloon hands free memory back to the
// host, a host fault per page as well (far more than the hash itself). A server that takes a
// large hash every few seconds keeps its area.
inline constexpr std::size_t kLargeBlockAreaBytes = std::size_t{256} << 20;
inline constexpr std::chrono::milliseconds kLargeBlockAreaIdleTime{3000};

// Frees the areas idle for at least `idle`; returns how many stay pooled.
std::size_t releaseIdleBlockAreas(std::chrono::steady_clock::duration idle);

// Frees the areas idle for at least their own idle time; returns how many stay pooled.
std::size_t releaseDueBlockAreas();

std::size_t pooledBlockAreaCount();

}  // namespace argonite
