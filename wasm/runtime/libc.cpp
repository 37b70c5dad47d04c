// The few C library functions the module calls, for a build that links no C library, and the
// memory's allocation (dlmalloc's heap and the large areas). memcpy and memset come with
// emnapi's dlmalloc; formatting covers the conversions the module uses.
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <pthread.h>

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

// The linker's ends of static data and stacks (where dlmalloc's first segment starts) and of
// the initial memory (where that segment ends).
extern char __heap_base;
extern char __heap_end;

}  // extern "C"

// Allocations of a megabyte and more (block areas, large outputs) are areas placed from the top
// of the memory down; dlmalloc's heap grows from the bottom up, through sbrk below, and never
// into them. A small allocation thus never lands in the space a finished call's area left,
// which would split it: freed areas join again into room for the next large one.
namespace {

constexpr uintptr_t kPage = 65536;
constexpr size_t kLargeBytes = size_t{1} << 20;
// More areas at once than calls could ever run together.
constexpr size_t kMaxAreas = 256;

struct Area {
  uintptr_t start;
  uintptr_t bytes;
};

pthread_mutex_t spaceLock = PTHREAD_MUTEX_INITIALIZER;
Area areas[kMaxAreas];  // by address
size_t areaCount = 0;
uintptr_t areaBytes = 0;
// The end of dlmalloc's heap; read without the lock by argonite_free.
char* heapEnd = &__heap_end;

uintptr_t memoryTop() {
  return uintptr_t{ARGONITE_WASM_MAX_MEMORY} / kPage * kPage;
}

uintptr_t alignUp(uintptr_t value, uintptr_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

bool growTo(uintptr_t end) {
  const uintptr_t size = __builtin_wasm_memory_size(0) * kPage;
  if (size >= end) return true;
  return __builtin_wasm_memory_grow(0, (end - size + kPage - 1) / kPage) != SIZE_MAX;
}

uintptr_t areasFloor() {
  return areaCount == 0 ? memoryTop() : areas[0].start;
}

// The smallest gap that holds the area takes it, at the gap's top: what is left of the gap
// stays whole beside the next gap down. Null when no gap holds it.
void* takeArea(size_t size, size_t alignment) {
  if (size > memoryTop()) return nullptr;
  if (alignment < kPage) alignment = kPage;
  const uintptr_t bytes = alignUp(size, kPage);
  pthread_mutex_lock(&spaceLock);
  uintptr_t bestStart = 0;
  uintptr_t bestGap = UINTPTR_MAX;
  size_t bestIndex = 0;
  // The memory is grown to its maximum once: pages nobody touches cost the process nothing.
  if (areaCount < kMaxAreas && growTo(memoryTop())) {
    const uintptr_t bottom = alignUp(reinterpret_cast<uintptr_t>(heapEnd), kPage);
    for (size_t k = 0; k <= areaCount; ++k) {
      const uintptr_t low = k == 0 ? bottom : areas[k - 1].start + areas[k - 1].bytes;
      const uintptr_t high = k == areaCount ? memoryTop() : areas[k].start;
      if (high - low < bytes) continue;
      const uintptr_t start = (high - bytes) / alignment * alignment;
      if (start < low || high - low >= bestGap) continue;
      bestStart = start;
      bestGap = high - low;
      bestIndex = k;
    }
  }
  if (bestGap != UINTPTR_MAX) {
    for (size_t k = areaCount; k > bestIndex; --k) areas[k] = areas[k - 1];
    areas[bestIndex] = Area{bestStart, bytes};
    ++areaCount;
    areaBytes += bytes;
  }
  pthread_mutex_unlock(&spaceLock);
  return bestGap == UINTPTR_MAX ? nullptr : reinterpret_cast<void*>(bestStart);
}

// False when `p` is not an area (dlmalloc's, below the heap's end).
bool giveArea(void* p) {
  const auto start = reinterpret_cast<uintptr_t>(p);
  if (start < reinterpret_cast<uintptr_t>(__atomic_load_n(&heapEnd, __ATOMIC_ACQUIRE))) {
    return false;
  }
  bool found = false;
  pthread_mutex_lock(&spaceLock);
  for (size_t k = 0; k < areaCount; ++k) {
    if (areas[k].start != start) continue;
    areaBytes -= areas[k].bytes;
    for (size_t j = k + 1; j < areaCount; ++j) areas[j - 1] = areas[j];
    --areaCount;
    found = true;
    break;
  }
  pthread_mutex_unlock(&spaceLock);
  return found;
}

}  // namespace

extern "C" {

// dlmalloc's way to more memory: up to the lowest area.
void* sbrk(ptrdiff_t increment) {
  pthread_mutex_lock(&spaceLock);
  char* const end = heapEnd;
  void* result = end;
  if (increment != 0) {
    const auto from = reinterpret_cast<uintptr_t>(end);
    const uintptr_t to = from + static_cast<uintptr_t>(increment);
    if (increment < 0 || static_cast<uintptr_t>(increment) > areasFloor() - from || !growTo(to)) {
      result = reinterpret_cast<void*>(-1);
    } else {
      __atomic_store_n(&heapEnd, reinterpret_cast<char*>(to), __ATOMIC_RELEASE);
    }
  }
  pthread_mutex_unlock(&spaceLock);
  return result;
}

void* argonite_malloc(size_t size) {
  if (size >= kLargeBytes) {
    if (void* p = takeArea(size, 16)) return p;
  }
  return malloc(size);
}
void* argonite_zalloc(size_t size) {
  if (size >= kLargeBytes) {
    // A freed area keeps what it held.
    if (void* p = takeArea(size, 16)) return __builtin_memset(p, 0, size);
  }
  return calloc(1, size);
}
void* argonite_malloc_aligned(size_t size, size_t alignment) {
  if (size >= kLargeBytes) {
    if (void* p = takeArea(size, alignment)) return p;
  }
  void* p = nullptr;
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}
void argonite_free(void* p) {
  if (p == nullptr || giveArea(p)) return;
  free(p);
}
void* argonite_new(size_t size) {
  void* p = argonite_malloc(size == 0 ? 1 : size);
  if (p == nullptr) __builtin_trap();
  return p;
}
// An area must fit one gap: the room for the next one is the largest gap, at the alignment
// of block areas. All the rest counts as held.
size_t argonite_held_bytes(void) {
  constexpr uintptr_t kAreaAlignment = uintptr_t{2} << 20;
  pthread_mutex_lock(&spaceLock);
  uintptr_t largest = 0;
  const uintptr_t bottom = reinterpret_cast<uintptr_t>(heapEnd);
  for (size_t k = 0; k <= areaCount; ++k) {
    const uintptr_t low = alignUp(k == 0 ? bottom : areas[k - 1].start + areas[k - 1].bytes,
                                  kAreaAlignment);
    const uintptr_t high = k == areaCount ? memoryTop() : areas[k].start;
    if (high > low && high - low > largest) largest = high - low;
  }
  pthread_mutex_unlock(&spaceLock);
  return memoryTop() - reinterpret_cast<uintptr_t>(&__heap_base) - largest;
}

}  // extern "C"

// The error numbers emnapi's dlmalloc reports with (wasi's values); it keeps no errno.
extern "C" {
int __ENOMEM = 48;
int __EINVAL = 28;
}
