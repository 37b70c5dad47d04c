// What libc++'s headers leave to its library for threads: std::mutex, std::condition_variable,
// atomic waiting and the steady clock. The module's threads are emnapi's workers over one
// shared memory. Waits sleep in memory.atomic.wait where the host lets the thread block; a
// browser's main thread may not (the instruction traps there), and waits there spin.
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include <wasm_host.h>

namespace {

int* word(pthread_mutex_t* m) {
  return &m->__u.__i[0];
}

// Sleeps while *address holds `value`; may return early (a notification, or none). Spins
// where the thread may not block, and in the build without threads.
void waitWhile(int* address, int value) {
#ifdef __wasm_atomics__
  if (argonite_host_can_block() != 0) {
    __builtin_wasm_memory_atomic_wait32(address, value, -1);
    return;
  }
#endif
  while (__atomic_load_n(address, __ATOMIC_ACQUIRE) == value) {
  }
}

void waitWhile(std::int64_t* address, std::int64_t value) {
#ifdef __wasm_atomics__
  if (argonite_host_can_block() != 0) {
    __builtin_wasm_memory_atomic_wait64(address, value, -1);
    return;
  }
#endif
  while (__atomic_load_n(address, __ATOMIC_ACQUIRE) == value) {
  }
}

void wake(void* address) {
#ifdef __wasm_atomics__
  __builtin_wasm_memory_atomic_notify(static_cast<int*>(address), UINT_MAX);
#else
  (void)address;
#endif
}

// A lock word: 0 free, 1 held, 2 held with sleepers (who are woken at unlock). Locks are held
// for a few loads and stores: a short spin comes before sleeping.
void lockWord(int* w) {
  for (int spins = 0; spins < 100; ++spins) {
    int expected = 0;
    if (__atomic_compare_exchange_n(w, &expected, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
      return;
    }
  }
  while (__atomic_exchange_n(w, 2, __ATOMIC_ACQUIRE) != 0) waitWhile(w, 2);
}

void unlockWord(int* w) {
  if (__atomic_exchange_n(w, 0, __ATOMIC_RELEASE) == 2) wake(w);
}

// Every atomic waiter watches one counter; a notification of any address moves it on.
alignas(8) std::int64_t notifications = 0;

std::int64_t notified() {
  return __atomic_load_n(&notifications, __ATOMIC_ACQUIRE);
}

void notifyAll() {
  __atomic_fetch_add(&notifications, 1, __ATOMIC_RELEASE);
  wake(&notifications);
}

}  // namespace

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* m) {
  lockWord(word(m));
  return 0;
}
int pthread_mutex_trylock(pthread_mutex_t* m) {
  // Never a plain exchange: on a word with sleepers it would drop their mark.
  int expected = 0;
  return __atomic_compare_exchange_n(word(m), &expected, 1, false, __ATOMIC_ACQUIRE,
                                     __ATOMIC_RELAXED)
             ? 0
             : 16;  // EBUSY
}
int pthread_mutex_unlock(pthread_mutex_t* m) {
  unlockWord(word(m));
  return 0;
}
int pthread_mutex_destroy(pthread_mutex_t*) {
  return 0;
}

int sched_yield(void) {
  return 0;
}

// Function-local statics: byte 0 of the guard says done, byte 1 is the lock of whoever
// initialises.
int __cxa_guard_acquire(std::uint64_t* guard) {
  auto* const bytes = reinterpret_cast<unsigned char*>(guard);
  if (__atomic_load_n(bytes, __ATOMIC_ACQUIRE) != 0) return 0;
  while (__atomic_exchange_n(bytes + 1, 1, __ATOMIC_ACQUIRE) != 0) {
    if (__atomic_load_n(bytes, __ATOMIC_ACQUIRE) != 0) return 0;
  }
  if (__atomic_load_n(bytes, __ATOMIC_ACQUIRE) != 0) {
    __atomic_store_n(bytes + 1, 0, __ATOMIC_RELEASE);
    return 0;
  }
  return 1;
}
void __cxa_guard_release(std::uint64_t* guard) {
  auto* const bytes = reinterpret_cast<unsigned char*>(guard);
  __atomic_store_n(bytes, 1, __ATOMIC_RELEASE);
  __atomic_store_n(bytes + 1, 0, __ATOMIC_RELEASE);
}
void __cxa_guard_abort(std::uint64_t* guard) {
  __atomic_store_n(reinterpret_cast<unsigned char*>(guard) + 1, 0, __ATOMIC_RELEASE);
}
}

namespace std {
inline namespace __2 {

void mutex::lock() {
  pthread_mutex_lock(&__m_);
}
bool mutex::try_lock() noexcept {
  return pthread_mutex_trylock(&__m_) == 0;
}
void mutex::unlock() noexcept {
  pthread_mutex_unlock(&__m_);
}
mutex::~mutex() noexcept = default;

static_assert(sizeof(__cxx_contention_t) == sizeof(std::int64_t));

__cxx_contention_t __libcpp_atomic_monitor(void const volatile*) noexcept {
  return notified();
}
void __libcpp_atomic_wait(void const volatile*, __cxx_contention_t seen) noexcept {
  while (notified() == seen) waitWhile(&notifications, seen);
}
void __cxx_atomic_notify_one(void const volatile*) noexcept {
  notifyAll();
}
void __cxx_atomic_notify_all(void const volatile*) noexcept {
  notifyAll();
}
__cxx_contention_t __libcpp_atomic_monitor(__cxx_atomic_contention_t const volatile*) noexcept {
  return notified();
}
void __libcpp_atomic_wait(__cxx_atomic_contention_t const volatile* a,
                          __cxx_contention_t seen) noexcept {
  __libcpp_atomic_wait(static_cast<void const volatile*>(a), seen);
}
void __cxx_atomic_notify_one(__cxx_atomic_contention_t const volatile*) noexcept {
  notifyAll();
}
void __cxx_atomic_notify_all(__cxx_atomic_contention_t const volatile*) noexcept {
  notifyAll();
}

// A wait sleeps on the variable's own generation count, which every notification moves on.
int* generation(pthread_cond_t* cv) {
  return &cv->__u.__i[0];
}

void condition_variable::notify_one() noexcept {
  notify_all();
}
void condition_variable::notify_all() noexcept {
  __atomic_fetch_add(generation(&__cv_), 1, __ATOMIC_RELEASE);
  wake(generation(&__cv_));
}
// Returns at a notification or spuriously, as the standard allows: callers wait in a loop.
void condition_variable::wait(unique_lock<mutex>& lock) noexcept {
  const int seen = __atomic_load_n(generation(&__cv_), __ATOMIC_ACQUIRE);
  lock.mutex()->unlock();
  waitWhile(generation(&__cv_), seen);
  lock.mutex()->lock();
}
condition_variable::~condition_variable() = default;

// Misuse of a lock (unlocking one not held, say): a bug, and there are no exceptions here.
[[noreturn]] void __throw_system_error(int, const char*) {
  __builtin_trap();
}

namespace chrono {
steady_clock::time_point steady_clock::now() noexcept {
  return time_point(nanoseconds(static_cast<long long>(argonite_host_now() * 1e6)));
}
}  // namespace chrono

}  // namespace __2
}  // namespace std
