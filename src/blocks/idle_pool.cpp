// The pool of idle areas: one lock, oldest first out, freed outside the lock.
#include "blocks/idle_pool.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>

#include "blocks/admission.h"
#include "base/wipe.h"

namespace argonite {
namespace {

using Clock = std::chrono::steady_clock;

struct PooledArea {
  BlockArea area;
  Clock::time_point since;
};

// What the pool may hold at once: an eighth of the memory limit, so that one area of
// RFC 9106's 2 GiB can stay where 16 GiB or more may be committed.
std::size_t pooledBytesLimit() {
  return static_cast<std::size_t>(std::min<std::uint64_t>(SIZE_MAX, blockMemoryLimit() / 8));
}

Clock::duration idleTimeOf(const BlockArea& area) {
  return area.bytes >= kLargeBlockAreaBytes ? Clock::duration(kLargeBlockAreaIdleTime)
                                            : Clock::duration(kBlockAreaIdleTime);
}

// Areas leave the pool under the lock but are wiped and freed after it: handing 19 MiB back
// to the kernel takes a while, and other threads may want an area meanwhile.
class Victims {
 public:
  void add(const BlockArea& area) { areas_[count_++] = area; }
  ~Victims() {
    for (std::size_t k = 0; k < count_; ++k) freeBlockArea(areas_[k]);
  }

 private:
  BlockArea areas_[kMaxPooledBlockAreas + 1];
  std::size_t count_ = 0;
};

class Pool {
 public:
  BlockArea take(std::size_t bytes, Victims& victims) {
    const std::lock_guard<std::mutex> lock(mutex_);
    dropDue(Clock::now(), victims);
    for (std::size_t k = count_; k-- > 0;) {
      if (entries_[k].area.bytes != bytes) continue;
      const BlockArea area = entries_[k].area;
      remove(k);
      return area;
    }
    return {};
  }

  void put(const BlockArea& area, Victims& victims) {
    if (area.bytes > pooledBytesLimit()) {
      victims.add(area);
      return;
    }
    // The blocks derive from the password, and the next caller of this size reads this memory:
    // it is wiped before the call that wrote it returns. Writing the zeros keeps the pages
    // resident, which is the point, and costs least: streaming zeros through memory is cheaper
    // than handing the pages back and having the kernel zero them again on the next fault.
    // Outside the lock.
    if (area.written) wipe(area.blocks, area.bytes);
    const std::lock_guard<std::mutex> lock(mutex_);
    // The oldest entries come first.
    while (count_ == kMaxPooledBlockAreas || bytes_ + area.bytes > pooledBytesLimit()) {
      victims.add(entries_[0].area);
      remove(0);
    }
    entries_[count_++] = PooledArea{area, Clock::now()};
    bytes_ += area.bytes;
  }

  void makeRoom(std::size_t bytes, Victims& victims) {
    const std::lock_guard<std::mutex> lock(mutex_);
    while (count_ > 0 && bytes_ + bytes > pooledBytesLimit()) {
      victims.add(entries_[0].area);
      remove(0);
    }
  }

  std::size_t release(Clock::duration idle, Victims& victims) {
    const std::lock_guard<std::mutex> lock(mutex_);
    dropIdle(Clock::now() - idle, victims);
    return count_;
  }

  std::size_t releaseDue(Victims& victims) {
    const std::lock_guard<std::mutex> lock(mutex_);
    dropDue(Clock::now(), victims);
    return count_;
  }

  std::size_t count() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }

  std::size_t bytes() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }

 private:
  void dropIdle(Clock::time_point pooledBefore, Victims& victims) {
    while (count_ > 0 && entries_[0].since <= pooledBefore) {
      victims.add(entries_[0].area);
      remove(0);
    }
  }

  void dropDue(Clock::time_point now, Victims& victims) {
    for (std::size_t k = count_; k-- > 0;) {
      if (now - entries_[k].since < idleTimeOf(entries_[k].area)) continue;
      victims.add(entries_[k].area);
      remove(k);
    }
  }

  void remove(std::size_t index) {
    bytes_ -= entries_[index].area.bytes;
    std::copy(entries_ + index + 1, entries_ + count_, entries_ + index);
    --count_;
  }

  std::mutex mutex_;
  PooledArea entries_[kMaxPooledBlockAreas];
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
};

// Never destroyed: threads of the host may still hash while the process exits.
Pool& pool() {
  alignas(Pool) static unsigned char storage[sizeof(Pool)];
  static Pool* const instance = new (storage) Pool;
  return *instance;
}

}  // namespace

BlockArea takePooledBlockArea(std::size_t bytes) {
  Victims victims;
  return pool().take(bytes, victims);
}

void makeRoomForBlockArea(std::size_t bytes) {
  Victims victims;
  pool().makeRoom(bytes, victims);
}

void poolBlockArea(const BlockArea& area) {
  if (area.blocks == nullptr) return;
  Victims victims;
  pool().put(area, victims);
}

std::size_t releaseIdleBlockAreas(Clock::duration idle) {
  Victims victims;
  return pool().release(idle, victims);
}

std::size_t releaseDueBlockAreas() {
  Victims victims;
  return pool().releaseDue(victims);
}

std::size_t pooledBlockAreaBytesLimit() {
  return pooledBytesLimit();
}

std::size_t pooledBlockAreaCount() {
  return pool().count();
}

std::size_t pooledBlockAreaBytes() {
  return pool().bytes();
}

}  // namespace argonite
