// What libc++'s headers leave to its library, for builds that link no C++ runtime (the prebuilt
// Linux binaries and the WebAssembly module): std::mutex, std::condition_variable, call_once,
// atomic waiting, the steady clock, the guards of function-local statics and two hooks that end
// the process. Written over POSIX threads and clock_gettime, which the C library provides
// natively and wasm/runtime defines for the WebAssembly build. The module is built without
// exceptions: where the library would throw, the process ends.
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

// One lock and one condition for what waits rarely and briefly: statics being initialised,
// call_once and atomic waits (the module waits on an atomic once, at registration).
pthread_mutex_t rareLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t rareChanged = PTHREAD_COND_INITIALIZER;
// Moved on by every atomic notification, whatever its address.
std::__cxx_contention_t notifications = 0;

struct RareLock {
  RareLock() { pthread_mutex_lock(&rareLock); }
  ~RareLock() { pthread_mutex_unlock(&rareLock); }
  RareLock(const RareLock&) = delete;
  RareLock& operator=(const RareLock&) = delete;
};

std::__cxx_contention_t monitor() {
  const RareLock lock;
  return __atomic_load_n(&notifications, __ATOMIC_RELAXED);
}

void waitPast(std::__cxx_contention_t seen) {
  const RareLock lock;
  while (__atomic_load_n(&notifications, __ATOMIC_RELAXED) == seen) {
    pthread_cond_wait(&rareChanged, &rareLock);
  }
}

void notify() {
  const RareLock lock;
  __atomic_fetch_add(&notifications, 1, __ATOMIC_RELAXED);
  pthread_cond_broadcast(&rareChanged);
}

}  // namespace

// A function-local static's guard: byte 0 is the compiler's "done" flag, byte 1 says that a
// thread is initialising it.
extern "C" {
int __cxa_guard_acquire(std::uint64_t* guard) {
  auto* const bytes = reinterpret_cast<unsigned char*>(guard);
  if (__atomic_load_n(bytes, __ATOMIC_ACQUIRE) != 0) return 0;
  const RareLock lock;
  while (__atomic_load_n(bytes + 1, __ATOMIC_RELAXED) != 0) pthread_cond_wait(&rareChanged, &rareLock);
  if (__atomic_load_n(bytes, __ATOMIC_ACQUIRE) != 0) return 0;
  __atomic_store_n(bytes + 1, 1, __ATOMIC_RELAXED);
  return 1;
}
void __cxa_guard_release(std::uint64_t* guard) {
  auto* const bytes = reinterpret_cast<unsigned char*>(guard);
  const RareLock lock;
  __atomic_store_n(bytes, 1, __ATOMIC_RELEASE);
  __atomic_store_n(bytes + 1, 0, __ATOMIC_RELAXED);
  pthread_cond_broadcast(&rareChanged);
}
void __cxa_guard_abort(std::uint64_t* guard) {
  const RareLock lock;
  __atomic_store_n(reinterpret_cast<unsigned char*>(guard) + 1, 0, __ATOMIC_RELAXED);
  pthread_cond_broadcast(&rareChanged);
}
}  // extern "C"

_LIBCPP_BEGIN_NAMESPACE_STD

void mutex::lock() {
  if (pthread_mutex_lock(&__m_) != 0) std::abort();
}
bool mutex::try_lock() noexcept {
  return pthread_mutex_trylock(&__m_) == 0;
}
void mutex::unlock() noexcept {
  pthread_mutex_unlock(&__m_);
}
#if !defined(_LIBCPP_HAS_TRIVIAL_MUTEX_DESTRUCTION)
mutex::~mutex() noexcept {
  pthread_mutex_destroy(&__m_);
}
#endif

void condition_variable::notify_one() noexcept {
  pthread_cond_signal(&__cv_);
}
void condition_variable::notify_all() noexcept {
  pthread_cond_broadcast(&__cv_);
}
void condition_variable::wait(unique_lock<mutex>& lock) noexcept {
  if (pthread_cond_wait(&__cv_, lock.mutex()->native_handle()) != 0) std::abort();
}
#if !defined(_LIBCPP_HAS_TRIVIAL_CONDVAR_DESTRUCTION)
condition_variable::~condition_variable() {
  pthread_cond_destroy(&__cv_);
}
#endif

// once_flag's states: 0 not run, 1 running, ~0 done.
void __call_once(volatile once_flag::_State_type& state, void* argument, void (*run)(void*)) {
  {
    const RareLock lock;
    while (state == 1) pthread_cond_wait(&rareChanged, &rareLock);
    if (state != 0) return;
    state = 1;
  }
  run(argument);
  const RareLock lock;
  __atomic_store_n(&state, ~once_flag::_State_type(0), __ATOMIC_RELEASE);
  pthread_cond_broadcast(&rareChanged);
}

__cxx_contention_t __libcpp_atomic_monitor(void const volatile*) noexcept {
  return monitor();
}
void __libcpp_atomic_wait(void const volatile*, __cxx_contention_t seen) noexcept {
  waitPast(seen);
}
void __cxx_atomic_notify_one(void const volatile*) noexcept {
  notify();
}
void __cxx_atomic_notify_all(void const volatile*) noexcept {
  notify();
}
__cxx_contention_t __libcpp_atomic_monitor(__cxx_atomic_contention_t const volatile*) noexcept {
  return monitor();
}
void __libcpp_atomic_wait(__cxx_atomic_contention_t const volatile*, __cxx_contention_t seen) noexcept {
  waitPast(seen);
}
void __cxx_atomic_notify_one(__cxx_atomic_contention_t const volatile*) noexcept {
  notify();
}
void __cxx_atomic_notify_all(__cxx_atomic_contention_t const volatile*) noexcept {
  notify();
}

namespace chrono {
steady_clock::time_point steady_clock::now() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return time_point(seconds(now.tv_sec) + nanoseconds(now.tv_nsec));
}
}  // namespace chrono

// Misuse of a lock or a failed hardening check: a bug, with nothing to throw to.
[[noreturn]] void __throw_system_error(int, const char*) {
  std::abort();
}
[[noreturn]] void __libcpp_verbose_abort(const char*, ...) {
  std::abort();
}

_LIBCPP_END_NAMESPACE_STD
