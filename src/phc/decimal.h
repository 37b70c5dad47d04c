// Decimal numbers of PHC parameter values.
#pragma once

#include <cstdint>
#include <string_view>

#include "phc/fixed_text.h"
#include "phc/phc_error.h"

namespace argonite {

// 4294967295 has ten digits.
using DecimalText = FixedText<10>;

DecimalText formatDecimal(std::uint32_t value) noexcept;

// Digits only, no sign, no leading zero except "0" itself, at most 4294967295.
PhcResult<std::uint32_t> parseDecimal(std::string_view text) noexcept;

}  // namespace argonite
