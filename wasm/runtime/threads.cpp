// What libc++'s headers leave to its library for threads: std::mutex, std::condition_variable,
// atomic waiting and the steady clock. The module's threads are emnapi's workers over one
// shared memory. Waits spin: a browser's main thread may not block (memory.atomic.wait traps
// there); locks are held for a few loads and stores, and waiting for memory is rare.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include <wasm_host.h>

namespace {

int* word(pthread_mutex_t* m) {
  return &m->__u.__i[0];
}

void spinLock(int* w) {
  while (__atomic_exchange_n(w, 1, __ATOMIC_ACQUIRE) != 0) {
    while (__atomic_load_n(w, __ATOMIC_RELAXED) != 0) {
    }
  }
}

// Every waiter watches one counter; a notification of any address moves it on.
std::atomic<std::__cxx_contention_t> notifications{0};

}  // namespace

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* m) {
  spinLock(word(m));
  return 0;
}
int pthread_mutex_trylock(pthread_mutex_t* m) {
  return __atomic_exchange_n(word(m), 1, __ATOMIC_ACQUIRE) == 0 ? 0 : 16;  // EBUSY
}
int pthread_mutex_unlock(pthread_mutex_t* m) {
  __atomic_store_n(word(m), 0, __ATOMIC_RELEASE);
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

__cxx_contention_t __libcpp_atomic_monitor(void const volatile*) noexcept {
  return notifications.load(memory_order_acquire);
}
void __libcpp_atomic_wait(void const volatile*, __cxx_contention_t seen) noexcept {
  while (notifications.load(memory_order_acquire) == seen) {
  }
}
void __cxx_atomic_notify_one(void const volatile*) noexcept {
  notifications.fetch_add(1, memory_order_release);
}
void __cxx_atomic_notify_all(void const volatile*) noexcept {
  notifications.fetch_add(1, memory_order_release);
}
__cxx_contention_t __libcpp_atomic_monitor(__cxx_atomic_contention_t const volatile*) noexcept {
  return notifications.load(memory_order_acquire);
}
void __libcpp_atomic_wait(__cxx_atomic_contention_t const volatile* a,
                          __cxx_contention_t seen) noexcept {
  __libcpp_atomic_wait(static_cast<void const volatile*>(a), seen);
}
void __cxx_atomic_notify_one(__cxx_atomic_contention_t const volatile*) noexcept {
  notifications.fetch_add(1, memory_order_release);
}
void __cxx_atomic_notify_all(__cxx_atomic_contention_t const volatile*) noexcept {
  notifications.fetch_add(1, memory_order_release);
}

// A wait spins on the variable's own generation count, which every notification moves on.
int* generation(pthread_cond_t* cv) {
  return &cv->__u.__i[0];
}

void condition_variable::notify_one() noexcept {
  notify_all();
}
void condition_variable::notify_all() noexcept {
  __atomic_fetch_add(generation(&__cv_), 1, __ATOMIC_RELEASE);
}
void condition_variable::wait(unique_lock<mutex>& lock) noexcept {
  const int seen = __atomic_load_n(generation(&__cv_), __ATOMIC_ACQUIRE);
  lock.mutex()->unlock();
  while (__atomic_load_n(generation(&__cv_), __ATOMIC_ACQUIRE) == seen) {
  }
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
