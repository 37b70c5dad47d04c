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

namespace argonite {

// The hash output of a PHC string: at most 64 bytes, in a fixed buffer.
class PhcOutput {
 public:
  static constexpr std::size_t kCapacity = 64;

  std::span<const std::uint8_t> bytes() const noexcept { return {bytes_.data(), size_}; }
  std::size_t size() const noexcept { return size_; }

  // False, and nothing copied, for more than 64 bytes.
  [[nodiscard]] bool assign(std::span<const std::uint8_t> bytes) noexcept;
  // A fresh hash's output is a secret's tag: overwritten once written out.
  void wipe() noexcept;

  friend bool operator==(const PhcOutput& a, const PhcOutput& b) noexcept;

 private:
  std::array<std::uint8_t, kCapacity> bytes_{};
  std::uint8_t size_ = 0;
};

// A PHC string, parsed or to be written. A parsed one views its identifier and salt in the
// input text, which must outlive it.
struct PhcHash {
  std::string_view identifier;           // 1 to 32 of a-z, 0-9, '-'
  std::optional<std::uint32_t> version;  // the "v=" field
  PhcParams params;                      // empty when absent
  std::optional<std::string_view> salt;  // 4 to 64 salt characters, as text
  std::optional<PhcOutput> output;       // 10 to 64 bytes; only with a salt

  friend bool operator==(const PhcHash&, const PhcHash&) = default;
};

// "$" 32 "$v=" 10 "$" 127 "$" 64 "$" 86: the longest string a valid PhcHash gives.
inline constexpr std::size_t kPhcMaxLength = 1 + 32 + 3 + 10 + 1 + 127 + 1 + 64 + 1 + 86;
using PhcText = FixedText<kPhcMaxLength>;

// Checks run in a fixed order and the first failure is the result.
PhcResult<PhcHash> parsePhc(std::string_view text) noexcept;

// Writes the fields that are present, each after a '$'. The identifier must have at most 32
// characters and the salt at most 64, as they have in any parsed or generated hash.
PhcText formatPhc(const PhcHash& hash) noexcept;

}  // namespace argonite
