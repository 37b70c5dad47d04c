// mimalloc-backed memory: byte views, the allocator, owned strings and bytes.
#pragma once

// Every allocation of the module goes through mimalloc by name (mi_malloc / mi_free and the
// allocator below). The global operator new is deliberately left alone: libstdc++ is shared
// with the host, and overriding it here would let one allocator free the other's memory.

#include <mimalloc.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/wipe.h"

namespace argonite {

using ByteView = std::span<const std::uint8_t>;

// Whether `bytes` fit under the process's memory limit (src/base/system.h) at all.
bool fitsMemoryLimit(std::uint64_t bytes) noexcept;

template <class T>
struct MiAllocator {
  using value_type = T;
  MiAllocator() noexcept = default;
  template <class U>
  MiAllocator(const MiAllocator<U>&) noexcept {}
  // Small allocations only: running out here is as fatal as it is for the host itself.
  T* allocate(std::size_t n) { return static_cast<T*>(mi_new_n(n, sizeof(T))); }
  void deallocate(T* p, std::size_t) noexcept { mi_free(p); }
  template <class U>
  bool operator==(const MiAllocator<U>&) const noexcept {
    return true;
  }
};

using String = std::basic_string<char, std::char_traits<char>, MiAllocator<char>>;

inline String toString(std::string_view text) {
  return String(text.data(), text.size());
}

// Objects owned by the module: allocated from mimalloc, whatever their type.
template <class T, class... Args>
T* miNew(Args&&... args) {
  void* memory = mi_new(sizeof(T));
  return new (memory) T(std::forward<Args>(args)...);
}

template <class T>
void miDelete(T* object) noexcept {
  if (object == nullptr) return;
  object->~T();
  mi_free(object);
}

struct MiDeleter {
  template <class T>
  void operator()(T* object) const noexcept {
    miDelete(object);
  }
};

// An owned, move-only byte string whose memory can be handed over (to a Buffer finaliser)
// and freed later with mi_free, from any thread.
class Bytes {
 public:
  Bytes() noexcept = default;
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  Bytes(Bytes&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  Bytes& operator=(Bytes&& other) noexcept {
    if (this != &other) {
      reset();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~Bytes() { reset(); }

  // Caller-sized buffers (outputs, copies of JavaScript data) may be huge: failure is a value.
  // The content is not initialised.
  [[nodiscard]] bool allocate(std::uint64_t size) noexcept {
    reset();
    if (size == 0) return true;
    if (size > static_cast<std::uint64_t>(PTRDIFF_MAX)) return false;
    if (size >= kLargeAllocation && !fitsMemoryLimit(size)) return false;
    data_ = static_cast<std::uint8_t*>(mi_malloc(static_cast<std::size_t>(size)));
    if (data_ == nullptr) return false;
    size_ = static_cast<std::size_t>(size);
    return true;
  }

  [[nodiscard]] bool assign(const void* source, std::size_t size) noexcept {
    if (!allocate(size)) return false;
    if (size != 0) std::memcpy(data_, source, size);
    return true;
  }

  // Wipes before freeing: these often hold passwords and secrets.
  void reset() noexcept {
    if (data_ != nullptr) {
      wipe(data_, size_);
      mi_free(data_);
    }
    data_ = nullptr;
    size_ = 0;
  }

  // Frees without wiping, for a buffer nothing was written to: a wipe would touch every page
  // of it, and near a memory limit that alone can get the process killed.
  void discardUnwritten() noexcept {
    mi_free(std::exchange(data_, nullptr));
    size_ = 0;
  }

  // Keeps the first `size` bytes (size <= size()); the memory itself stays as it is.
  void truncate(std::size_t size) noexcept {
    if (size < size_) size_ = size;
  }

  // Gives up ownership; the memory must later be freed with mi_free.
  std::uint8_t* release() noexcept {
    size_ = 0;
    return std::exchange(data_, nullptr);
  }

  std::uint8_t* data() noexcept { return data_; }
  const std::uint8_t* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

 private:
  // Below this, reading the memory limit costs more than it could save.
  static constexpr std::uint64_t kLargeAllocation = std::uint64_t{1} << 26;

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace argonite
