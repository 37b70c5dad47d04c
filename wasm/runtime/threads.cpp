// The POSIX threads and clock functions that the C++ runtime's stand-ins (src/libcxx/runtime.cpp)
// call. The module's threads are emnapi's workers over one shared memory. Waits spin: a
// browser's main thread may not block (memory.atomic.wait traps there); locks are held for a few
// loads and stores, and waiting is rare.
#include <pthread.h>
#include <time.h>

#include <wasm_host.h>

namespace {

int* word(pthread_mutex_t* m) {
  return &m->__u.__i[0];
}

// A wait spins on the condition's own generation count, which every signal moves on.
int* generation(pthread_cond_t* cv) {
  return &cv->__u.__i[0];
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

int pthread_mutex_lock(pthread_mutex_t* m) {
  while (__atomic_exchange_n(word(m), 1, __ATOMIC_ACQUIRE) != 0) {
    while (__atomic_load_n(word(m), __ATOMIC_RELAXED) != 0) {
    }
  }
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

int pthread_cond_signal(pthread_cond_t* cv) {
  return pthread_cond_broadcast(cv);
}
int pthread_cond_broadcast(pthread_cond_t* cv) {
  __atomic_fetch_add(generation(cv), 1, __ATOMIC_RELEASE);
  return 0;
}
int pthread_cond_wait(pthread_cond_t* cv, pthread_mutex_t* m) {
  const int seen = __atomic_load_n(generation(cv), __ATOMIC_ACQUIRE);
  pthread_mutex_unlock(m);
  while (__atomic_load_n(generation(cv), __ATOMIC_ACQUIRE) == seen) {
  }
  return pthread_mutex_lock(m);
}
int pthread_cond_destroy(pthread_cond_t*) {
  return 0;
}

int sched_yield(void) {
  return 0;
}
}  // extern "C"
