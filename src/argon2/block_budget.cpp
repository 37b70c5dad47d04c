// Admission of block memory: limit readings, turns in order of arrival, waiting for room.
#include "argon2/block_budget.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "argon2/block_area_pool.h"

namespace argonite {
namespace {

std::uint64_t addCapped(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

struct Budget {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t reserved = 0;
  std::uint64_t idleRoom = UINT64_MAX;
  // Turns in order of arrival: only the call whose turn it is may be admitted, so a large
  // call is not overtaken for ever by small ones.
  std::uint64_t nextTicket = 0;
  std::uint64_t serving = 0;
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

}  // namespace

std::uint64_t blockMemoryHeadroom(std::uint64_t limitBytes) {
  return std::clamp<std::uint64_t>(limitBytes / 32, std::uint64_t{8} << 20,
                                   std::uint64_t{256} << 20);
}

std::uint64_t blockMemoryAvailable(const MemoryLimit& limit, std::uint64_t pooled,
                                   std::uint64_t reserved, std::uint64_t idleRoom) {
  const std::uint64_t free = std::min(idleRoom, addCapped(addCapped(limit.room, pooled), reserved));
  return free > reserved ? free - reserved : 0;
}

BudgetVerdict judgeBlockMemory(std::uint64_t bytes, const MemoryLimit& limit, std::uint64_t pooled,
                               std::uint64_t reserved, std::uint64_t idleRoom) {
  const std::uint64_t need = addCapped(bytes, blockMemoryHeadroom(limit.bytes));
  if (need > limit.bytes) return BudgetVerdict::TooLarge;
  // The room counts the running calls' areas only as far as they have touched them, which is
  // unknown: somewhere between none and all. What they have not touched yet will be taken, so
  // the room beside them is at most what it was with none running (idleRoom) and at most
  // what is free now with all of theirs given back, less all of theirs.
  const std::uint64_t available = blockMemoryAvailable(limit, pooled, reserved, idleRoom);
  if (need <= available - std::min(available, pooled)) return BudgetVerdict::Admit;
  if (need <= available && pooled > 0) return BudgetVerdict::ReleasePool;
  return reserved == 0 ? BudgetVerdict::TooLarge : BudgetVerdict::Wait;
}

bool reserveBlockMemory(std::uint64_t bytes) {
  Budget& b = budget();
  std::unique_lock<std::mutex> lock(b.mutex);
  const std::uint64_t ticket = b.nextTicket++;
  b.changed.wait(lock, [&] { return b.serving == ticket; });
  bool admitted = false;
  const std::uint64_t need = addCapped(bytes, blockMemoryHeadroom(b.limitBytes.load()));
  if (addCapped(b.reserved, need) <= b.quickCeiling &&
      std::chrono::steady_clock::now() < b.quickUntil) {
    b.reserved += bytes;
    admitted = true;
  }
  while (!admitted) {
    const std::uint64_t reservedAtRead = b.reserved;
    // The files of the limit are read without the lock; only releases can happen meanwhile
    // (this call has the turn), and a release means reading again.
    lock.unlock();
    const MemoryLimit limit = readMemoryLimit();
    const std::uint64_t pooled = pooledBlockAreaBytes();
    lock.lock();
    if (b.reserved != reservedAtRead) continue;
    b.limitBytes.store(limit.bytes, std::memory_order_relaxed);
    if (reservedAtRead == 0) b.idleRoom = addCapped(limit.room, pooled);
    const BudgetVerdict verdict = judgeBlockMemory(bytes, limit, pooled, b.reserved, b.idleRoom);
    if (verdict == BudgetVerdict::Admit) {
      const std::uint64_t available = blockMemoryAvailable(limit, pooled, b.reserved, b.idleRoom);
      b.quickCeiling = b.reserved + (available - std::min(available, pooled)) / 2;
      b.quickUntil = std::chrono::steady_clock::now() + kQuickTime;
      b.reserved += bytes;
      admitted = true;
      break;
    }
    if (verdict == BudgetVerdict::TooLarge) break;
    if (verdict == BudgetVerdict::ReleasePool) {
      // Idle areas give their memory back before any call waits.
      lock.unlock();
      releaseIdleBlockAreas({});
      lock.lock();
      continue;
    }
    // A running call ends: every call ends, so the wait does too.
    b.changed.wait(lock, [&] { return b.reserved < reservedAtRead; });
  }
  ++b.serving;
  b.changed.notify_all();
  return admitted;
}

void releaseBlockMemory(std::uint64_t bytes) {
  Budget& b = budget();
  {
    const std::lock_guard<std::mutex> lock(b.mutex);
    b.reserved -= bytes;
  }
  b.changed.notify_all();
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

}  // namespace argonite
