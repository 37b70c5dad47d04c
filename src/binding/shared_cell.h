// A reference-counted cell shared by one call's owners.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "base/memory.h"

namespace argonite {

// A value shared by reference count between the owners of one asynchronous call. The value is
// the JavaScript thread's; the count is atomic, as a call whose environment has ended may be
// freed on the thread that decided its admission.
template <class T>
class SharedCell {
 public:
  static SharedCell make(T value) { return SharedCell(miNew<Box>(std::move(value))); }

  SharedCell() = default;
  SharedCell(const SharedCell& other) : box_(other.box_) {
    if (box_ != nullptr) box_->count.fetch_add(1, std::memory_order_relaxed);
  }
  SharedCell(SharedCell&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
  SharedCell& operator=(SharedCell other) noexcept {
    std::swap(box_, other.box_);
    return *this;
  }
  ~SharedCell() { reset(); }

  void reset() noexcept {
    if (box_ != nullptr && box_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) miDelete(box_);
    box_ = nullptr;
  }

  explicit operator bool() const noexcept { return box_ != nullptr; }
  T& operator*() const noexcept { return box_->value; }

 private:
  struct Box {
    explicit Box(T v) : value(std::move(v)), count(1) {}
    T value;
    std::atomic<std::uint32_t> count;
  };
  explicit SharedCell(Box* box) : box_(box) {}
  Box* box_ = nullptr;
};

}  // namespace argonite
