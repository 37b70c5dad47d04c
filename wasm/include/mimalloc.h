/* The WebAssembly build's stand-in for mimalloc, which does not build for wasm32 without a C
   library: the names the module uses, served by wasm/runtime/libc.cpp (emnapi's thread-safe
   dlmalloc, and large areas kept apart from it). Blocks are still
   wiped before they are freed; the module's memory limits still apply. */
#ifndef ARGONITE_WASM_MIMALLOC_H
#define ARGONITE_WASM_MIMALLOC_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* wasm/runtime/libc.cpp: dlmalloc for small sizes, areas from the top of the memory from a
   megabyte on (the memory limit's room is what the memory could still hold beside them). */
void* argonite_malloc(size_t size);
void* argonite_zalloc(size_t size);
void* argonite_malloc_aligned(size_t size, size_t alignment);
void argonite_free(void* p);
void* argonite_new(size_t size); /* traps where mimalloc's mi_new would throw */

static inline void* mi_malloc(size_t size) {
  return argonite_malloc(size);
}
static inline void* mi_zalloc(size_t size) {
  return argonite_zalloc(size);
}
static inline void mi_free(void* p) {
  argonite_free(p);
}
static inline void* mi_malloc_aligned(size_t size, size_t alignment) {
  return argonite_malloc_aligned(size, alignment);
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
