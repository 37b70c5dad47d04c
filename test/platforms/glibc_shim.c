/* Test hosts only: Bun's musl builds need a libstdc++.so.6, which Debian has only for glibc.
   Its copy (scripts/musl-host.sh) runs on musl with these few glibc-only functions. */
#include <errno.h>
#include <locale.h>
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/auxv.h>
#include <sys/random.h>
#include <time.h>

/* 0: the process may have threads, so libstdc++ keeps its atomic reference counts. */
char __libc_single_threaded = 0;

size_t __strftime_l(char* out, size_t size, const char* format, const struct tm* time, locale_t locale) {
  return strftime_l(out, size, format, time, locale);
}

uint32_t arc4random(void) {
  uint32_t value = 0;
  for (;;) {
    const ssize_t n = getrandom(&value, sizeof value, 0);
    if (n == (ssize_t)sizeof value) return value;
    if (n < 0 && errno != EINTR) abort();
  }
}

int __pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
  return pthread_key_create(key, destructor);
}

/* Not found: the unwinder falls back to walking the loaded objects. */
int _dl_find_object(void* address, void* result) {
  (void)address;
  (void)result;
  return -1;
}

/* thread_local destructors: each thread keeps a list, run by a key's destructor at its exit. */
struct destructor {
  void (*run)(void*);
  void* object;
  struct destructor* next;
};
static pthread_key_t destructors;
static pthread_once_t destructorsOnce = PTHREAD_ONCE_INIT;

static void runDestructors(void* list) {
  for (struct destructor* d = list; d != NULL;) {
    struct destructor* next = d->next;
    d->run(d->object);
    free(d);
    d = next;
  }
}
static void makeKey(void) {
  pthread_key_create(&destructors, runDestructors);
}

int __cxa_thread_atexit_impl(void (*run)(void*), void* object, void* dso) {
  (void)dso;
  pthread_once(&destructorsOnce, makeKey);
  struct destructor* d = malloc(sizeof *d);
  if (d == NULL) return -1;
  d->run = run;
  d->object = object;
  d->next = pthread_getspecific(destructors);
  return pthread_setspecific(destructors, d);
}

#if defined(__x86_64__)
/* libgcc_s's CPU model, which its own copy names under a hidden version that musl skips: an
   unknown CPU with no features, so callers take their portable paths. */
struct {
  unsigned int vendor, type, subtype;
  unsigned int features[1];
} __cpu_model;
int __cpu_indicator_init(void) {
  return 0;
}
#endif

#if defined(__aarch64__)
/* glibc's internal name, which libstdc++ and libgcc use to read the CPU's features. */
unsigned long __getauxval(unsigned long type) {
  return getauxval(type);
}
#endif
