// The hash output field of a PHC string.
#include "phc/phc_hash.h"

#include <algorithm>
#include <cstring>

#include "base/wipe.h"

namespace argonite {

bool PhcOutput::assign(std::span<const std::uint8_t> bytes) noexcept {
  if (bytes.size() > kCapacity) return false;
  // A fresh hash's tag: no copy left in vector registers (wipe.h).
  copySecret(bytes_.data(), bytes.data(), bytes.size());
  size_ = static_cast<std::uint16_t>(bytes.size());
  return true;
}

void PhcOutput::wipe() noexcept {
  argonite::wipe(bytes_.data(), bytes_.size());
  size_ = 0;
}

bool operator==(const PhcOutput& a, const PhcOutput& b) noexcept {
  return std::ranges::equal(a.bytes(), b.bytes());
}

}  // namespace argonite
