// The few C library functions the module calls, for a build that links no C library. memcpy
// and memset come with emnapi's dlmalloc; formatting covers the conversions the module uses.
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <wasm_host.h>

extern "C" {

void* memmove(void* to, const void* from, size_t size) {
  __builtin_memmove(to, from, size);  // memory.copy: overlap is defined
  return to;
}

int memcmp(const void* a, const void* b, size_t size) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (size_t k = 0; k < size; ++k) {
    if (x[k] != y[k]) return x[k] < y[k] ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* memory, int c, size_t size) {
  const auto* p = static_cast<const unsigned char*>(memory);
  for (size_t k = 0; k < size; ++k) {
    if (p[k] == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p + k);
  }
  return nullptr;
}

size_t strlen(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

[[noreturn]] void abort(void) {
  __builtin_trap();
}

}  // extern "C"


namespace {

// Appends to a bounded buffer; counts what would have been written, as vsnprintf must.
struct Sink {
  char* out;
  size_t size;
  size_t length = 0;
  void put(char c) {
    if (length + 1 < size) out[length] = c;
    ++length;
  }
  void text(const char* s, size_t n) {
    for (size_t k = 0; k < n; ++k) put(s[k]);
  }
  void number(uint64_t value, bool negative) {
    char digits[24];
    size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    if (negative) put('-');
    while (n > 0) put(digits[--n]);
  }
};

// %d %i %u %zu %ld %lu %lld %llu %s %.*s %c %%: what the module's messages use. Anything else
// traps, so a new format cannot come out wrong unnoticed.
void format(Sink& sink, const char* f, va_list args) {
  while (*f != '\0') {
    if (*f != '%') {
      sink.put(*f++);
      continue;
    }
    ++f;
    int precision = -1;
    if (f[0] == '.' && f[1] == '*') {
      precision = va_arg(args, int);
      f += 2;
    }
    int longs = 0;
    bool sizeT = false;
    while (*f == 'l') ++longs, ++f;
    if (*f == 'z') sizeT = true, ++f;
    switch (*f++) {
      case '%': sink.put('%'); break;
      case 'c': sink.put(static_cast<char>(va_arg(args, int))); break;
      case 's': {
        const char* s = va_arg(args, const char*);
        size_t n = 0;
        while ((precision < 0 || n < static_cast<size_t>(precision)) && s[n] != '\0') ++n;
        sink.text(s, n);
        break;
      }
      case 'd':
      case 'i': {
        const int64_t v = sizeT        ? static_cast<int64_t>(va_arg(args, ptrdiff_t))
                          : longs >= 2 ? va_arg(args, long long)
                          : longs == 1 ? va_arg(args, long)
                                       : va_arg(args, int);
        sink.number(v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v), v < 0);
        break;
      }
      case 'u': {
        const uint64_t v = sizeT        ? va_arg(args, size_t)
                           : longs >= 2 ? va_arg(args, unsigned long long)
                           : longs == 1 ? va_arg(args, unsigned long)
                                        : va_arg(args, unsigned);
        sink.number(v, false);
        break;
      }
      default: __builtin_trap();
    }
  }
}

}  // namespace

extern "C" {

struct _IO_FILE {
  int unused;
};
static FILE standardError;
FILE* const stderr = &standardError;

int vsnprintf(char* out, size_t size, const char* f, va_list args) {
  Sink sink{out, size};
  format(sink, f, args);
  if (size != 0) out[sink.length < size ? sink.length : size - 1] = '\0';
  return static_cast<int>(sink.length);
}

int snprintf(char* out, size_t size, const char* f, ...) {
  va_list args;
  va_start(args, f);
  const int n = vsnprintf(out, size, f, args);
  va_end(args);
  return n;
}

// Only stderr exists: the host's console.
int fprintf(FILE*, const char* f, ...) {
  char line[512];
  va_list args;
  va_start(args, f);
  const int n = vsnprintf(line, sizeof line, f, args);
  va_end(args);
  argonite_host_log(line,
                    n < static_cast<int>(sizeof line) ? static_cast<size_t>(n) : sizeof line - 1);
  return n;
}

int fflush(FILE*) {
  return 0;
}

void* malloc(size_t);
void* calloc(size_t, size_t);
void free(void*);
int posix_memalign(void**, size_t, size_t);
size_t malloc_usable_size(void*);

static size_t heldBytes = 0;

static void* held(void* p) {
  if (p != nullptr) __atomic_fetch_add(&heldBytes, malloc_usable_size(p), __ATOMIC_RELAXED);
  return p;
}

void* argonite_malloc(size_t size) {
  return held(malloc(size));
}
void* argonite_zalloc(size_t size) {
  return held(calloc(1, size));
}
void* argonite_malloc_aligned(size_t size, size_t alignment) {
  void* p = nullptr;
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  return posix_memalign(&p, alignment, size) == 0 ? held(p) : nullptr;
}
void argonite_free(void* p) {
  if (p == nullptr) return;
  __atomic_fetch_sub(&heldBytes, malloc_usable_size(p), __ATOMIC_RELAXED);
  free(p);
}
void* argonite_new(size_t size) {
  void* p = argonite_malloc(size == 0 ? 1 : size);
  if (p == nullptr) __builtin_trap();
  return p;
}
size_t argonite_held_bytes(void) {
  return __atomic_load_n(&heldBytes, __ATOMIC_RELAXED);
}

}  // extern "C"

// The error numbers emnapi's dlmalloc reports with (wasi's values); it keeps no errno.
extern "C" {
int __ENOMEM = 48;
int __EINVAL = 28;
}
