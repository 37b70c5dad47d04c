// Admission of memory: one queue in order of arrival, limit readings, what is still untouched.
#include "blocks/admission.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <utility>

#include "base/memory.h"
#include "blocks/idle_pool.h"

namespace argonite {
namespace {

using State = MemoryClaim::State;

std::uint64_t addCapped(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

std::uint64_t less(std::uint64_t a, std::uint64_t b) {
  return a > b ? a - b : 0;
}

struct Budget {
  std::mutex mutex;
  // Claims that wait on their own thread (MemoryLease::wait) watch this.
  std::condition_variable changed;
  std::uint64_t reserved = 0;
  std::uint64_t untouched = 0;
  MemoryClaim* head = nullptr;
  MemoryClaim* tail = nullptr;
  std::uint64_t waiting = 0;
  // One thread decides at a time; others that would have note that something changed.
  bool deciding = false;
  bool again = false;
  std::atomic<std::uint64_t> limitBytes{0};
  // Reading the limit (cgroup files, system calls) can cost more than a small hash: for a short
  // while after a reading, calls whose total stays within half of the room it showed go in
  // without one.
  std::uint64_t quickCeiling = 0;
  std::chrono::steady_clock::time_point quickUntil;
};

constexpr std::chrono::milliseconds kQuickTime{50};

// Never destroyed: threads of the host may still hash while the process exits.
Budget& budget() {
  alignas(Budget) static unsigned char storage[sizeof(Budget)];
  static Budget* const instance = new (storage) Budget;
  return *instance;
}

std::uint64_t totalOf(const MemoryClaim& claim) {
  return addCapped(claim.blockBytes, claim.outputBytes);
}

void admitLocked(Budget& b, MemoryClaim& claim) {
  claim.state = State::Admitted;
  claim.heldBlocks = claim.blockBytes;
  claim.heldOutput = claim.outputBytes;
  claim.untouched = totalOf(claim);
  b.reserved = addCapped(b.reserved, totalOf(claim));
  b.untouched = addCapped(b.untouched, totalOf(claim));
}

void popHeadLocked(Budget& b) {
  MemoryClaim* const head = b.head;
  b.head = head->next;
  if (b.head == nullptr) b.tail = nullptr;
  head->next = nullptr;
  --b.waiting;
}

// Claims behind one that waits, whose owners cannot wait, are turned away as busy; they were
// never told anything else, so no one is called back.
void refuseThoseThatCannotWait(Budget& b) {
  MemoryClaim* previous = b.head;
  while (MemoryClaim* claim = previous->next) {
    if (claim->mayWait) {
      previous = claim;
      continue;
    }
    previous->next = claim->next;
    if (b.tail == claim) b.tail = previous;
    claim->next = nullptr;
    claim->state = State::Busy;
    --b.waiting;
  }
}

// The claims decided under the lock whose owners were not told by a return value: called back
// once the lock is let go, linked through `next`.
struct DecidedClaims {
  MemoryClaim* first = nullptr;
  MemoryClaim** tail = &first;
};

void settleHeadLocked(Budget& b, State state, DecidedClaims& decided) {
  MemoryClaim& claim = *b.head;
  popHeadLocked(b);
  if (state == State::Admitted) {
    admitLocked(b, claim);
  } else {
    claim.state = state;
  }
  if (!claim.inCall && claim.decided != nullptr) {
    *decided.tail = &claim;
    decided.tail = &claim.next;
  }
}

// Decides the claims at the head of the queue until one must wait or none is left.
void decideQueueLocked(Budget& b, std::unique_lock<std::mutex>& lock, DecidedClaims& decided) {
  while (b.head != nullptr) {
    b.again = false;
    const std::uint64_t total = totalOf(*b.head);
    const std::uint64_t quickNeed = addCapped(total, blockMemoryHeadroom(b.limitBytes.load()));
    if (addCapped(b.reserved, quickNeed) <= b.quickCeiling &&
        std::chrono::steady_clock::now() < b.quickUntil) {
      settleHeadLocked(b, State::Admitted, decided);
      continue;
    }
    // The files of the limit are read without the lock; whatever changes meanwhile sets
    // `again`, and the reading is repeated.
    lock.unlock();
    const MemoryLimit limit = readMemoryLimit();
    const std::uint64_t pooled = pooledBlockAreaBytes();
    lock.lock();
    if (b.again || b.head == nullptr) continue;
    b.limitBytes.store(limit.bytes, std::memory_order_relaxed);
    switch (judgeBlockMemory(totalOf(*b.head), limit, pooled, b.untouched, b.reserved)) {
      case BudgetVerdict::Admit: {
        const std::uint64_t free = less(addCapped(limit.room, pooled), b.untouched);
        b.quickCeiling = b.reserved + less(free, pooled) / 2;
        b.quickUntil = std::chrono::steady_clock::now() + kQuickTime;
        settleHeadLocked(b, State::Admitted, decided);
        break;
      }
      case BudgetVerdict::TooLarge: settleHeadLocked(b, State::Refused, decided); break;
      case BudgetVerdict::ReleasePool:
        // Idle areas give their memory back before any call waits.
        lock.unlock();
        releaseIdleBlockAreas({});
        lock.lock();
        break;
      case BudgetVerdict::Wait:
        if (!b.head->mayWait) {
          settleHeadLocked(b, State::Busy, decided);
          break;
        }
        refuseThoseThatCannotWait(b);
        return;
    }
  }
}

// One thread decides at a time; then, outside the lock, calls back the owners of what it
// decided.
void decide() {
  Budget& b = budget();
  std::unique_lock<std::mutex> lock(b.mutex);
  if (b.deciding) {
    b.again = true;
    return;
  }
  b.deciding = true;
  DecidedClaims decided;
  decideQueueLocked(b, lock, decided);
  b.deciding = false;
  lock.unlock();
  b.changed.notify_all();
  while (MemoryClaim* const claim = decided.first) {
    decided.first = claim->next;
    claim->next = nullptr;
    claim->decided(*claim);  // may free the claim
  }
}

void decideIfWaiting() {
  Budget& b = budget();
  {
    const std::lock_guard<std::mutex> lock(b.mutex);
    if (b.head == nullptr) return;
  }
  decide();
}

}  // namespace

std::uint64_t blockMemoryHeadroom(std::uint64_t limitBytes) {
  return std::clamp<std::uint64_t>(limitBytes / 32, std::uint64_t{8} << 20,
                                   std::uint64_t{256} << 20);
}

BudgetVerdict judgeBlockMemory(std::uint64_t bytes, const MemoryLimit& limit, std::uint64_t pooled,
                               std::uint64_t untouched, std::uint64_t reserved) {
  const std::uint64_t need = addCapped(bytes, blockMemoryHeadroom(limit.bytes));
  if (need > limit.bytes) return BudgetVerdict::TooLarge;
  // The room shows what is resident now. What admitted calls have not touched yet will be
  // taken all the same, so it is not free; idle pooled areas are, once given back.
  const std::uint64_t free = less(addCapped(limit.room, pooled), untouched);
  if (need <= less(free, pooled)) return BudgetVerdict::Admit;
  // Idle areas go back before any call waits or is refused: where free memory must be one gap
  // (the WebAssembly build), an idle area between two gaps gives back more than its own size.
  if (pooled > 0) return BudgetVerdict::ReleasePool;
  return reserved == 0 ? BudgetVerdict::TooLarge : BudgetVerdict::Wait;
}

State claimMemory(MemoryClaim& claim, bool mayWait) {
  Budget& b = budget();
  {
    const std::lock_guard<std::mutex> lock(b.mutex);
    claim.next = nullptr;
    claim.untouched = 0;
    // In order of arrival, whether it may wait or not: one that may not is refused if it
    // finds a claim waiting ahead of it.
    claim.state = State::Waiting;
    claim.mayWait = mayWait;
    claim.inCall = true;
    if (b.tail != nullptr) {
      b.tail->next = &claim;
    } else {
      b.head = &claim;
    }
    b.tail = &claim;
    ++b.waiting;
  }
  decide();
  std::unique_lock<std::mutex> lock(b.mutex);
  // Another thread may be deciding meanwhile; it decides this claim too, at once.
  if (!mayWait) b.changed.wait(lock, [&] { return claim.state != State::Waiting; });
  claim.inCall = false;
  return claim.state;
}

bool withdrawClaim(MemoryClaim& claim) {
  Budget& b = budget();
  bool wasHead = false;
  {
    const std::lock_guard<std::mutex> lock(b.mutex);
    if (claim.state != State::Waiting) return false;
    MemoryClaim** link = &b.head;
    MemoryClaim* previous = nullptr;
    while (*link != &claim) {
      previous = *link;
      link = &(*link)->next;
    }
    wasHead = previous == nullptr;
    *link = claim.next;
    if (b.tail == &claim) b.tail = previous;
    claim.next = nullptr;
    claim.state = State::Withdrawn;
    --b.waiting;
  }
  // The next in line may fit where this one did not.
  if (wasHead) decideIfWaiting();
  return true;
}

void touchClaim(MemoryClaim& claim, std::uint64_t bytes) {
  Budget& b = budget();
  {
    const std::lock_guard<std::mutex> lock(b.mutex);
    const std::uint64_t touched = std::min(bytes, std::min(claim.untouched, claim.heldBlocks));
    claim.untouched -= touched;
    b.untouched -= touched;
  }
  decideIfWaiting();
}

namespace {

// The output is untouched until the computation has written it, at its very end.
void releaseLocked(Budget& b, MemoryClaim& claim, bool blocks, bool output) {
  const std::uint64_t untouchedOutput = std::min(claim.untouched, claim.heldOutput);
  const std::uint64_t untouchedBlocks = claim.untouched - untouchedOutput;
  if (blocks) {
    b.reserved -= claim.heldBlocks;
    b.untouched -= untouchedBlocks;
    claim.untouched -= untouchedBlocks;
    claim.heldBlocks = 0;
  }
  if (output) {
    b.untouched -= untouchedOutput;
    claim.untouched -= untouchedOutput;
  }
}

}  // namespace

void releaseClaimBlocks(MemoryClaim& claim) {
  Budget& b = budget();
  {
    const std::lock_guard<std::mutex> lock(b.mutex);
    if (claim.state != State::Admitted) return;
    releaseLocked(b, claim, true, false);
  }
  decideIfWaiting();
}

void releaseClaimOutput(MemoryClaim& claim) {
  Budget& b = budget();
  {
    const std::lock_guard<std::mutex> lock(b.mutex);
    if (claim.state != State::Admitted) return;
    releaseLocked(b, claim, false, true);
    b.reserved -= claim.heldOutput;
    claim.heldOutput = 0;
  }
  decideIfWaiting();
}

MemoryLease MemoryLease::wait(std::uint64_t blockBytes, std::uint64_t outputBytes) {
  auto* claim = miNew<MemoryClaim>();
  claim->blockBytes = blockBytes;
  claim->outputBytes = outputBytes;
  if (claimMemory(*claim, true) == State::Waiting) {
    Budget& b = budget();
    std::unique_lock<std::mutex> lock(b.mutex);
    b.changed.wait(lock, [&] { return claim->state != State::Waiting; });
  }
  return MemoryLease(claim, true);
}

void endClaimComputation(MemoryClaim& claim) {
  Budget& b = budget();
  {
    const std::lock_guard<std::mutex> lock(b.mutex);
    if (claim.state != State::Admitted) return;
    releaseLocked(b, claim, true, true);
  }
  decideIfWaiting();
}

void recheckWaitingClaims() {
  decideIfWaiting();
}

std::uint64_t blockMemoryLimit() {
  Budget& b = budget();
  std::uint64_t limit = b.limitBytes.load(std::memory_order_relaxed);
  if (limit == 0) {
    limit = readMemoryLimit().bytes;
    b.limitBytes.store(limit, std::memory_order_relaxed);
  }
  return limit;
}

std::uint64_t reservedMemoryBytes() {
  Budget& b = budget();
  const std::lock_guard<std::mutex> lock(b.mutex);
  return b.reserved;
}

std::uint64_t waitingClaims() {
  Budget& b = budget();
  const std::lock_guard<std::mutex> lock(b.mutex);
  return b.waiting;
}

}  // namespace argonite
