// The POSIX threads and clock functions that the C++ runtime's stand-ins (src/libcxx/runtime.cpp)
// call. The module's threads are emnapi's workers over one shared memory. Waits sleep in
// memory.atomic.wait where the host lets the thread block; a browser's main thread may not (the
// instruction traps there), and waits there spin.
#include <limits.h>
#include <pthread.h>
#include <time.h>

#include <wasm_host.h>

namespace {

int* word(pthread_mutex_t* m) {
  return &m->__u.__i[0];
}

// A wait sleeps on the condition's own generation count, which every signal moves on.
int* generation(pthread_cond_t* cv) {
  return &cv->__u.__i[0];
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

void wakeAll(int* address) {
#ifdef __wasm_atomics__
  __builtin_wasm_memory_atomic_notify(address, UINT_MAX);
#else
  (void)address;
#endif
}

}  // namespace

// wasi-libc's CLOCK_MONOTONIC names this object; the host has one clock.
struct __clockid {
  int unused;
};

extern "C" {
const struct __clockid _CLOCK_MONOTONIC = {0};

int clock_gettime(clockid_t, struct timespec* now) {
  const double ms = argonite_host_now();
  const long long ns = static_cast<long long>(ms * 1e6);
  now->tv_sec = ns / 1000000000;
  now->tv_nsec = static_cast<long>(ns % 1000000000);
  return 0;
}

// A lock word: 0 free, 1 held, 2 held with sleepers (woken at unlock). Locks are held for a few
// loads and stores: a short spin comes before sleeping.
int pthread_mutex_lock(pthread_mutex_t* m) {
  for (int spins = 0; spins < 100; ++spins) {
    int expected = 0;
    if (__atomic_compare_exchange_n(word(m), &expected, 1, false, __ATOMIC_ACQUIRE,
                                    __ATOMIC_RELAXED)) {
      return 0;
    }
  }
  while (__atomic_exchange_n(word(m), 2, __ATOMIC_ACQUIRE) != 0) waitWhile(word(m), 2);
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
  if (__atomic_exchange_n(word(m), 0, __ATOMIC_RELEASE) == 2) wakeAll(word(m));
  return 0;
}
int pthread_mutex_destroy(pthread_mutex_t*) {
  return 0;
}

int pthread_cond_signal(pthread_cond_t* cv) {
  return pthread_cond_broadcast(cv);
}
int pthread_cond_broadcast(pthread_cond_t* cv) {
  __atomic_fetch_add(generation(cv), 1, __ATOMIC_RELEASE);
  wakeAll(generation(cv));
  return 0;
}
// Returns at a signal or spuriously, as POSIX allows: callers wait in a loop.
int pthread_cond_wait(pthread_cond_t* cv, pthread_mutex_t* m) {
  const int seen = __atomic_load_n(generation(cv), __ATOMIC_ACQUIRE);
  pthread_mutex_unlock(m);
  waitWhile(generation(cv), seen);
  return pthread_mutex_lock(m);
}
int pthread_cond_destroy(pthread_cond_t*) {
  return 0;
}

int sched_yield(void) {
  return 0;
}
}  // extern "C"
