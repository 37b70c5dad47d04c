// Text in a fixed-size buffer.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "base/wipe.h"

namespace argonite {

// Text in a fixed buffer, for results that must not touch the heap. N is sized by each user
// for its longest possible text.
template <std::size_t N>
class FixedText {
 public:
  static constexpr std::size_t kCapacity = N;

  std::string_view view() const noexcept { return {data_.data(), size_}; }
  const char* data() const noexcept { return data_.data(); }
  std::size_t size() const noexcept { return size_; }

  void append(std::string_view text) noexcept {
    assert(text.size() <= N - size_);
    std::size_t n = text.size() <= N - size_ ? text.size() : N - size_;
    if (n != 0) std::memcpy(data_.data() + size_, text.data(), n);
    size_ += n;
  }

  // Text that holds a secret's tag, copied without vector registers (wipe.h).
  void appendSecret(std::string_view text) noexcept {
    assert(text.size() <= N - size_);
    std::size_t n = text.size() <= N - size_ ? text.size() : N - size_;
    copySecret(data_.data() + size_, text.data(), n);
    size_ += n;
  }

  // For text that holds a secret's tag.
  void wipe() noexcept {
    argonite::wipe(data_.data(), data_.size());
    size_ = 0;
  }

  friend bool operator==(const FixedText& text, std::string_view other) noexcept {
    return text.view() == other;
  }

 private:
  std::array<char, N> data_{};
  std::size_t size_ = 0;
};

}  // namespace argonite
