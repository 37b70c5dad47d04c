// Prebuilt glibc binaries only: the functions that glibc 2.34 moved from libpthread and libdl
// into libc carry a new symbol version there, which a binary linked on a newer system would
// require. Local stand-ins bind every call (the module's and mimalloc's) to the oldest version
// instead, which libc still exports and older systems have in libpthread and libdl (both among
// the binary's needs), so the binary loads on glibc 2.28 and earlier. scripts/check-binary.js
// checks the newest version the binary needs.
#include <dlfcn.h>
#include <pthread.h>

#if defined(__x86_64__)
#define ARGONITE_GLIBC_FIRST "GLIBC_2.2.5"
#elif defined(__aarch64__)
#define ARGONITE_GLIBC_FIRST "GLIBC_2.17"
#elif defined(__arm__)
#define ARGONITE_GLIBC_FIRST "GLIBC_2.4"
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define ARGONITE_GLIBC_FIRST "GLIBC_2.17"
#elif defined(__s390x__)
#define ARGONITE_GLIBC_FIRST "GLIBC_2.2"
#else
#error "the first glibc symbol version of this architecture is not known"
#endif

#define ARGONITE_OLDEST(name) \
  __asm__(".symver argonite_oldest_" #name ", " #name "@" ARGONITE_GLIBC_FIRST)
#define ARGONITE_LOCAL extern "C" __attribute__((visibility("hidden")))

extern "C" {
int argonite_oldest_pthread_key_create(pthread_key_t*, void (*)(void*));
int argonite_oldest_pthread_setspecific(pthread_key_t, const void*);
int argonite_oldest_pthread_mutex_trylock(pthread_mutex_t*);
void* argonite_oldest_dlopen(const char*, int);
int argonite_oldest_dladdr(const void*, Dl_info*);
}
ARGONITE_OLDEST(pthread_key_create);
ARGONITE_OLDEST(pthread_setspecific);
ARGONITE_OLDEST(pthread_mutex_trylock);
ARGONITE_OLDEST(dlopen);
ARGONITE_OLDEST(dladdr);

ARGONITE_LOCAL int pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
  return argonite_oldest_pthread_key_create(key, destructor);
}
ARGONITE_LOCAL int pthread_setspecific(pthread_key_t key, const void* value) {
  return argonite_oldest_pthread_setspecific(key, value);
}
ARGONITE_LOCAL int pthread_mutex_trylock(pthread_mutex_t* mutex) {
  return argonite_oldest_pthread_mutex_trylock(mutex);
}
ARGONITE_LOCAL void* dlopen(const char* file, int mode) {
  return argonite_oldest_dlopen(file, mode);
}
ARGONITE_LOCAL int dladdr(const void* address, Dl_info* info) {
  return argonite_oldest_dladdr(address, info);
}
