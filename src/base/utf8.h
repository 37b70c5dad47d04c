// UTF-8 well-formedness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace argonite {

// Where and how a byte string stops being well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
struct Utf8Fault {
  std::size_t validUpTo;  // bytes before the fault are valid
  // Bytes from validUpTo that begin a sequence well (1..3; 1 when that byte cannot begin one);
  // absent when the input ends inside a sequence that is valid so far.
  std::optional<std::uint8_t> invalidLength;
};

std::optional<Utf8Fault> findUtf8Fault(std::span<const std::uint8_t> bytes);

}  // namespace argonite
