/* The WebAssembly build's stand-in for mimalloc, which does not build for wasm32 without a C
   library: the names the module uses, served by emnapi's thread-safe dlmalloc. Blocks are still
   wiped before they are freed; the module's memory limits still apply. */
#ifndef ARGONITE_WASM_MIMALLOC_H
#define ARGONITE_WASM_MIMALLOC_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void* malloc(size_t);
void free(void*);
void* calloc(size_t, size_t);
int posix_memalign(void**, size_t, size_t);
void* argonite_new(size_t); /* traps where mimalloc's mi_new would throw */

static inline void* mi_malloc(size_t size) {
  return malloc(size);
}
static inline void* mi_zalloc(size_t size) {
  return calloc(1, size);
}
static inline void mi_free(void* p) {
  free(p);
}
static inline void* mi_malloc_aligned(size_t size, size_t alignment) {
  void* p = NULL;
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  return posix_memalign(&p, alignment, size) == 0 ? p : NULL;
}
static inline void* mi_new(size_t size) {
  return argonite_new(size);
}
static inline void* mi_new_n(size_t count, size_t size) {
  size_t total;
  if (__builtin_mul_overflow(count, size, &total)) __builtin_trap();
  return argonite_new(total);
}

#ifdef __cplusplus
}
#endif
#endif
