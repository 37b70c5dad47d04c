// A reference-counted cell shared by one call's owners.
#pragma once

#include <cstdint>
#include <utility>

#include "base/memory.h"

namespace argonite {

// A value shared by reference count between the owners of one asynchronous call. Every owner
// lives on the JavaScript thread, so the count is plain, not atomic.
template <class T>
class SharedCell {
 public:
  static SharedCell make(T value) { return SharedCell(miNew<Box>(Box{std::move(value), 1})); }

  SharedCell() = default;
  SharedCell(const SharedCell& other) : box_(other.box_) {
    if (box_ != nullptr) ++box_->count;
  }
  SharedCell(SharedCell&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
  SharedCell& operator=(SharedCell other) noexcept {
    std::swap(box_, other.box_);
    return *this;
  }
  ~SharedCell() { reset(); }

  void reset() noexcept {
    if (box_ != nullptr && --box_->count == 0) miDelete(box_);
    box_ = nullptr;
  }

  explicit operator bool() const noexcept { return box_ != nullptr; }
  T& operator*() const noexcept { return box_->value; }

 private:
  struct Box {
    T value;
    std::uint32_t count;
  };
  explicit SharedCell(Box* box) : box_(box) {}
  Box* box_ = nullptr;
};

enum class TaskStatus : std::uint8_t { Pending = 0, Completed = 1, Aborted = 2 };

using StatusCell = SharedCell<TaskStatus>;

}  // namespace argonite
