// The UTF-8 check: each fault and where it is.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace argonite {
namespace {

struct Utf8Case {
  std::vector<std::uint8_t> bytes;
  std::optional<Utf8Fault> fault;
};

std::optional<Utf8Fault> invalid(std::size_t at, std::uint8_t length) {
  return Utf8Fault{at, length};
}
std::optional<Utf8Fault> incomplete(std::size_t at) { return Utf8Fault{at, std::nullopt}; }

TEST(Utf8, FaultsAndTheirPositions) {
  const Utf8Case cases[] = {
      {{}, std::nullopt},
      {{'a', 'b'}, std::nullopt},
      {{0xC3, 0xA9}, std::nullopt},              // é
      {{0xE2, 0x82, 0xAC}, std::nullopt},        // €
      {{0xF0, 0x9F, 0x98, 0x80}, std::nullopt},  // U+1F600
      {{0xF4, 0x8F, 0xBF, 0xBF}, std::nullopt},  // U+10FFFF
      {{0xFF}, invalid(0, 1)},
      {{'a', 0x80}, invalid(1, 1)},             // lone continuation
      {{0xC0, 0xAF}, invalid(0, 1)},            // overlong lead
      {{0xE0, 0x80, 0x80}, invalid(0, 1)},      // overlong three-byte form
      {{0xED, 0xA0, 0x80}, invalid(0, 1)},      // surrogate U+D800
      {{0xF4, 0x90, 0x80, 0x80}, invalid(0, 1)},  // above U+10FFFF
      {{0xF5, 0x80}, invalid(0, 1)},
      {{0xE2, 0x82, 'A'}, invalid(0, 2)},
      {{'x', 0xF0, 0x9F, 0x98, 'A'}, invalid(1, 3)},
      {{0xC3, 'A'}, invalid(0, 1)},
      {{0xE2, 0x82}, incomplete(0)},
      {{'o', 'k', 0xF0, 0x9F, 0x98}, incomplete(2)},
      {{0xC3}, incomplete(0)},
  };
  for (const Utf8Case& c : cases) {
    std::string shown;
    for (auto b : c.bytes) shown += std::to_string(b) + " ";
    auto fault = findUtf8Fault(c.bytes);
    ASSERT_EQ(fault.has_value(), c.fault.has_value()) << shown;
    if (!fault) continue;
    EXPECT_EQ(fault->validUpTo, c.fault->validUpTo) << shown;
    EXPECT_EQ(fault->invalidLength, c.fault->invalidLength) << shown;
  }
}

}  // namespace
}  // namespace argonite
