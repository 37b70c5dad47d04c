// A PHC string's fields, and parsing and writing them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "phc/fixed_text.h"
#include "phc/params.h"
#include "phc/phc_error.h"
#include "phc/phc_limits.h"

namespace argonite {

// The hash output of a PHC string: at most kPhcMaxHashBytes, in a fixed buffer.
class PhcOutput {
 public:
  static constexpr std::size_t kCapacity = kPhcMaxHashBytes;
  static_assert(kCapacity <= UINT16_MAX, "the size is held in 16 bits");

  std::span<const std::uint8_t> bytes() const noexcept { return {bytes_.data(), size_}; }
  std::size_t size() const noexcept { return size_; }

  // False, and nothing copied, for more than kCapacity bytes.
  [[nodiscard]] bool assign(std::span<const std::uint8_t> bytes) noexcept;
  // A fresh hash's output is a secret's tag: overwritten once written out.
  void wipe() noexcept;

  friend bool operator==(const PhcOutput& a, const PhcOutput& b) noexcept;

 private:
  std::array<std::uint8_t, kCapacity> bytes_{};
  std::uint16_t size_ = 0;
};

// A PHC string, parsed or to be written. A parsed one views its identifier and salt in the
// input text, which must outlive it.
struct PhcHash {
  std::string_view identifier;           // 1 to 32 of a-z, 0-9, '-'
  std::optional<std::uint32_t> version;  // the "v=" field
  PhcParams params;                      // empty when absent
  std::optional<std::string_view> salt;  // 4 to kPhcMaxSaltChars salt characters, as text
  std::optional<PhcOutput> output;       // kPhcMinHashBytes to kPhcMaxHashBytes; only with a salt

  friend bool operator==(const PhcHash&, const PhcHash&) = default;
};

using PhcText = FixedText<kPhcMaxLength>;

// Checks run in a fixed order and the first failure is the result.
PhcResult<PhcHash> parsePhc(std::string_view text) noexcept;

// Writes the fields that are present, each after a '$'. The identifier must have at most 32
// characters and the salt at most kPhcMaxSaltChars, as they have in any parsed or generated hash.
PhcText formatPhc(const PhcHash& hash) noexcept;

}  // namespace argonite
