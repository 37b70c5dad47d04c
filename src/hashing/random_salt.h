// Random salts as their B64 text.
#pragma once

#include <array>

#include "base/result.h"

namespace argonite {

inline constexpr std::size_t kRandomSaltBytes = 16;
inline constexpr std::size_t kRandomSaltChars = 22;

// 16 bytes from the random source as their 22-character B64 text.
using RandomSaltText = std::array<char, kRandomSaltChars>;
Result<RandomSaltText> randomSaltText();

}  // namespace argonite
