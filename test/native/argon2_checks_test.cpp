// The engine's checks of its inputs: each error's text, the order of the checks, and block memory
// that must fit the largest object and the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "argon2/argon2.h"
#include "blocks/area.h"
#include "argon2_call.h"

namespace argonite {
namespace {

TEST(Argon2ErrorMessage, EveryKindHasItsText) {
  const struct {
    Argon2Error error;
    const char* message;
  } cases[] = {
      {Argon2Error::AssociatedDataTooLong, "associated data is too long"},
      {Argon2Error::AlgorithmInvalid, "algorithm identifier invalid"},
      {Argon2Error::B64InvalidEncoding, "B64 encoding invalid: invalid Base64 encoding"},
      {Argon2Error::B64InvalidLength, "B64 encoding invalid: invalid Base64 length"},
      {Argon2Error::KeyIdTooLong, "key ID is too long"},
      {Argon2Error::MemoryTooSmall, "memory cost is too small"},
      {Argon2Error::MemoryTooLarge, "memory cost is too large"},
      {Argon2Error::OutputTooShort, "output is too short"},
      {Argon2Error::OutputTooLong, "output is too long"},
      {Argon2Error::PasswordTooLong, "password is too long"},
      {Argon2Error::SaltTooShort, "salt is too short"},
      {Argon2Error::SaltTooLong, "salt is too long"},
      {Argon2Error::SecretTooLong, "secret is too long"},
      {Argon2Error::TooFewLanes, "not enough threads"},
      {Argon2Error::TooManyLanes, "too many threads"},
      {Argon2Error::TimeTooSmall, "time cost is too small"},
      {Argon2Error::VersionInvalid, "invalid version"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(argon2ErrorMessage(c.error), c.message) << static_cast<int>(c.error);
  }
}

struct CheckCase {
  const char* name;
  void (*setUp)(Call&);
  std::optional<Argon2Error> expected;
};

// The inputs of 2^32 bytes and the checks ordered against them: argon2_checks_linux_test.cpp.
const CheckCase kCheckCases[] = {
    // Output buffer against a set output length, and the 4..2^32-1 bounds without one.
    {"exact length shorter", [](Call& c) { c.config.outputLength = 33; },
     Argon2Error::OutputTooShort},
    {"exact length longer", [](Call& c) { c.config.outputLength = 31; },
     Argon2Error::OutputTooLong},
    {"exact length equal", [](Call& c) { c.config.outputLength = 32; }, std::nullopt},
    {"3 bytes without a length", [](Call& c) { c.outputView = c.outputView.first(3); },
     Argon2Error::OutputTooShort},
    {"4 bytes without a length", [](Call& c) { c.outputView = c.outputView.first(4); },
     std::nullopt},
    // Input lengths.
    {"salt of 7 bytes", [](Call& c) { c.saltView = c.saltView.first(7); },
     Argon2Error::SaltTooShort},
    {"salt of 8 bytes", [](Call& c) { c.saltView = c.saltView.first(8); }, std::nullopt},
    {"empty password", [](Call& c) { c.passwordView = {}; }, std::nullopt},
    // Parameters the configuration builder normally refuses, tested again before any memory.
    {"m below 8", [](Call& c) { c.config.memoryCost = 7; }, Argon2Error::MemoryTooSmall},
    {"m below 8p",
     [](Call& c) {
       c.config.memoryCost = 15;
       c.config.parallelism = 2;
     },
     Argon2Error::MemoryTooSmall},
    {"t of 0", [](Call& c) { c.config.timeCost = 0; }, Argon2Error::TimeTooSmall},
    {"p of 0", [](Call& c) { c.config.parallelism = 0; }, Argon2Error::TooFewLanes},
    {"p of 2^24",
     [](Call& c) {
       c.config.parallelism = 1u << 24;
       c.config.memoryCost = 1u << 27;
     },
     Argon2Error::TooManyLanes},
    {"version 0x12", [](Call& c) { c.config.version = 0x12; }, Argon2Error::VersionInvalid},
    {"variant 3", [](Call& c) { c.config.variant = static_cast<Argon2Variant>(3); },
     Argon2Error::AlgorithmInvalid},
    // Block memory that cannot be had: 4 TiB is more than this machine's RAM and swap.
    {"m of 2^32 - 1 KiB", [](Call& c) { c.config.memoryCost = 0xFFFFFFFF; },
     Argon2Error::MemoryTooLarge},
    // Check order: the first failure wins.
    {"memory is taken before the salt is checked",
     [](Call& c) {
       c.config.memoryCost = 0xFFFFFFFF;
       c.saltView = c.saltView.first(7);
     },
     Argon2Error::MemoryTooLarge},
    {"memory is taken before the output is checked",
     [](Call& c) {
       c.config.memoryCost = 0xFFFFFFFF;
       c.config.outputLength = 16;
     },
     Argon2Error::MemoryTooLarge},
    {"output before salt",
     [](Call& c) {
       c.config.outputLength = 16;
       c.saltView = c.saltView.first(7);
     },
     Argon2Error::OutputTooLong},
    {"memory too small before time",
     [](Call& c) {
       c.config.memoryCost = 0;
       c.config.timeCost = 0;
     },
     Argon2Error::MemoryTooSmall},
};

TEST(Argon2Checks, EachCheckAndTheirOrder) {
  for (const CheckCase& c : kCheckCases) {
    Call call;
    c.setUp(call);
    EXPECT_EQ(call.run(), c.expected) << c.name;
  }
}

// The engine draws its blocks on the lease it is given and on nothing else: no lease, one too
// small, or one whose claim was refused, and the call fails before touching the output.
TEST(Argon2Checks, BlockMemoryComesFromTheLeaseOnly) {
  Call call;
  const std::uint64_t bytes = argon2BlockBytes(call.config.memoryCost, call.config.parallelism);
  struct {
    const char* name;
    MemoryLease lease;
    std::optional<Argon2Error> expected;
  } cases[] = {
      {"no lease", MemoryLease(), Argon2Error::MemoryTooLarge},
      {"a lease a block short", MemoryLease::wait(bytes - kBlockBytes), Argon2Error::MemoryTooLarge},
      {"a refused lease", MemoryLease::wait(UINT64_MAX / 2), Argon2Error::MemoryTooLarge},
      {"the lease it needs", MemoryLease::wait(bytes), std::nullopt},
  };
  for (auto& c : cases) {
    std::fill(call.output.begin(), call.output.end(), 0xEE);
    EXPECT_EQ(computeArgon2(call.config, call.passwordView, call.saltView, call.outputView, c.lease),
              c.expected)
        << c.name;
    if (c.expected) {
      EXPECT_EQ(call.output, std::vector<std::uint8_t>(call.output.size(), 0xEE)) << c.name;
    }
  }
}

TEST(BlockMemory, AreaMustFitTheLargestObjectAndTheMachine) {
  constexpr std::uint64_t kPtrdiffMax32 = 0x7FFFFFFF;
  constexpr std::uint64_t kUnlimited = UINT64_MAX;
  const struct {
    std::uint64_t blocks, maxObject, backing;
    bool fits;
  } cases[] = {
      // A 32-bit platform holds at most 2,097,151 blocks in one object.
      {2097151, kPtrdiffMax32, kUnlimited, true},
      {2097152, kPtrdiffMax32, kUnlimited, false},
      // m' close to 2^32 blocks: the byte count needs 64 bits.
      {0xFFFFFFFC, kPtrdiffMax32, kUnlimited, false},
      {0xFFFFFFFC, UINT64_MAX / 2, kUnlimited, true},
      {0xFFFFFFFC, UINT64_MAX / 2, 64ull << 30, false},
      {8, UINT64_MAX / 2, 8 * 1024, true},
      {8, UINT64_MAX / 2, 8 * 1024 - 1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(blockAreaFits(c.blocks, c.maxObject, c.backing), c.fits)
        << c.blocks << " blocks, object limit " << c.maxObject << ", backing " << c.backing;
  }
}

}  // namespace
}  // namespace argonite
