// A 32-bit address space: block memory and outputs that cannot be one object end the call with
// an error, before anything is computed, and later calls still work. Run under qemu-arm for the
// armhf build; 64-bit hosts skip (there these sizes are merely large).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "argon2/argon2.h"
#include "hashing/argon2_params.h"
#include "hashing/raw_hash.h"

namespace argonite {
namespace {

constexpr bool kAddress32 = sizeof(void*) == 4;

Options smallOptions() {
  Options options;
  options.memoryCost = 8;
  options.timeCost = 1;
  Bytes salt;
  EXPECT_TRUE(salt.assign("sixteen byte slt", 16));
  options.salt = std::move(salt);
  return options;
}

const std::uint8_t kPassword[] = {'p', 'a', 's', 's'};

std::vector<std::uint8_t> smallHash() {
  MemoryLease lease = MemoryLease::wait(hashBlockBytes(smallOptions()));
  Result<Bytes> hash = compute_raw_hash(kPassword, smallOptions(), lease);
  EXPECT_TRUE(hash.ok()) << (hash.ok() ? "" : hash.error().message.c_str());
  if (!hash) return {};
  return {hash.value().data(), hash.value().data() + hash.value().size()};
}

TEST(AddressSpace32, BlockMemoryBeyondOneObjectIsRefusedBeforeComputing) {
  if constexpr (!kAddress32) GTEST_SKIP() << "32-bit address spaces only";
  const struct {
    std::uint32_t m, p;
    const char* why;
  } cases[] = {
      {2097152, 1, "the first block count beyond 2^31 - 1 bytes"},
      {2097155, 1, "floors to 2,097,152 blocks"},
      {2097152, 16, "the same memory split into lanes"},
      {4194312, 1, "2^32 + 8 KiB: would wrap to 8 KiB in 32-bit arithmetic"},
      {0xFFFFFFFF, 1, "the largest m"},
  };
  const std::vector<std::uint8_t> salt(16, 0x5a);
  for (const auto& c : cases) {
    Argon2Config config;
    config.memoryCost = c.m;
    config.parallelism = c.p;
    config.timeCost = 1;
    std::vector<std::uint8_t> output(32, 0xEE);
    MemoryLease lease = leaseFor(config);
    EXPECT_EQ(computeArgon2(config, kPassword, salt, output, lease), Argon2Error::MemoryTooLarge)
        << "m " << c.m << " p " << c.p << ": " << c.why;
    EXPECT_EQ(output, std::vector<std::uint8_t>(32, 0xEE)) << "m " << c.m << ": tag written";
  }
}

TEST(AddressSpace32, RawHashFailuresAreErrorsAndLaterCallsStillWork) {
  if constexpr (!kAddress32) GTEST_SKIP() << "32-bit address spaces only";
  const std::vector<std::uint8_t> before = smallHash();
  ASSERT_EQ(before.size(), 32u);

  const struct {
    std::optional<std::uint32_t> outputLen;
    std::uint32_t memoryCost;
    const char* message;
  } cases[] = {
      {0x80000000u, 8, "output is too long"},  // 2^31 bytes: one past the largest object
      {0xFFFFFFFFu, 8, "output is too long"},
      {std::nullopt, 2097152, "memory cost is too large"},
      {64, 0xFFFFFFFFu, "memory cost is too large"},
  };
  for (const auto& c : cases) {
    Options options = smallOptions();
    options.outputLen = c.outputLen;
    options.memoryCost = c.memoryCost;
    MemoryLease lease = MemoryLease::wait(hashBlockBytes(options));
    Result<Bytes> hash = compute_raw_hash(kPassword, options, lease);
    ASSERT_FALSE(hash.ok()) << "outputLen " << c.outputLen.value_or(32) << " m " << c.memoryCost;
    EXPECT_EQ(hash.error().status, Status::GenericFailure);
    EXPECT_EQ(std::string(hash.error().message.data(), hash.error().message.size()), c.message);
  }

  EXPECT_EQ(smallHash(), before);
}

}  // namespace
}  // namespace argonite
