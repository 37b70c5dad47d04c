// The parameter list of a PHC string.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "phc/phc_error.h"
#include "phc/phc_limits.h"

namespace argonite {

// One name=value pair of a parameter string, viewing into it.
struct PhcParam {
  std::string_view name;
  std::string_view value;
};

// Walks the pairs of a parameter string in their order, repeated names included.
class PhcParamIterator {
 public:
  using value_type = PhcParam;
  using difference_type = std::ptrdiff_t;
  using iterator_category = std::input_iterator_tag;

  PhcParamIterator() noexcept = default;  // the end
  explicit PhcParamIterator(std::string_view text) noexcept;

  PhcParam operator*() const noexcept { return current_; }
  PhcParamIterator& operator++() noexcept;
  PhcParamIterator operator++(int) noexcept {
    PhcParamIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const PhcParamIterator& a, const PhcParamIterator& b) noexcept {
    return a.atEnd_ == b.atEnd_ && (a.atEnd_ || a.current_.name.data() == b.current_.name.data());
  }

 private:
  void take() noexcept;

  std::string_view rest_;
  bool hasRest_ = false;
  bool atEnd_ = true;
  PhcParam current_;
};

// The parameter string of a PHC hash, at most kPhcMaxParamsLength bytes, in a fixed buffer. It is always
// well formed: it is only made by parseParams and addDecimalParam.
class PhcParams {
 public:
  static constexpr std::size_t kCapacity = kPhcMaxParamsLength;
  static_assert(kCapacity <= UINT16_MAX, "the size is held in 16 bits");

  std::string_view view() const noexcept { return {bytes_.data(), size_}; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  PhcParamIterator begin() const noexcept { return PhcParamIterator(view()); }
  PhcParamIterator end() const noexcept { return {}; }

  friend bool operator==(const PhcParams& a, const PhcParams& b) noexcept {
    return a.view() == b.view();
  }

 private:
  friend PhcResult<PhcParams> parseParams(std::string_view text) noexcept;
  friend PhcOutcome addParam(PhcParams& params, std::string_view name,
                             std::string_view value) noexcept;

  std::array<char, kCapacity> bytes_{};
  std::uint16_t size_ = 0;
};

// Reads a parameter string as it appears in a PHC string: at most kCapacity bytes, pairs separated
// by ',', each a name, '=' and a value (possibly empty). Repeated names are kept. The empty
// text gives the empty parameter string.
PhcResult<PhcParams> parseParams(std::string_view text) noexcept;

// Appends ",name=value" (no comma when empty). Fails with InvalidParameterName,
// InvalidParameterValue, DuplicateParameter or TooManyParameters, leaving `params` unchanged.
PhcOutcome addParam(PhcParams& params, std::string_view name, std::string_view value) noexcept;

// addParam with the value in decimal.
PhcOutcome addDecimalParam(PhcParams& params, std::string_view name, std::uint32_t value) noexcept;

}  // namespace argonite
