// Options to an Argon2 configuration: the checks in their order, the defaults and the mappings.
#include "hashing/argon2_params.h"

#include <gtest/gtest.h>

namespace argonite {
namespace {

// Feeds option sets to the configuration builder and compares either the error it reports or the
// configuration it returns. Rows that break two rules at once pin down which check comes first,
// and an empty optional leaves that option to its default. The second test reads those defaults
// back, then checks how chosen options map to engine values.
struct ConfigCase {
  const char* name;
  std::optional<std::uint32_t> memoryCost, timeCost, parallelism, outputLen;
  const char* error;  // nullptr: accepted
};

TEST(BuildArgon2Config, ChecksInOrder) {
  // The memory floor is 8p and is tested before the upper bound on p. For p = 2^24 the floor is
  // 134217728, so that memory gets past it and reports too many threads, while 19456 fails on
  // memory first. With p = 0 the floor check passes, leaving the lane check to refuse.
  const ConfigCase cases[] = {
      {"memory 7", 7, {}, {}, {}, "memory cost is too small"},
      {"memory 8, p 1", 8, {}, 1, {}, nullptr},
      {"memory 15, p 2", 15, {}, 2, {}, "memory cost is too small"},
      {"memory 16, p 2", 16, {}, 2, {}, nullptr},
      {"memory before time", 0, 0, {}, {}, "memory cost is too small"},
      {"time 0", {}, 0, {}, {}, "time cost is too small"},
      {"p 0", 19456, {}, 0, {}, "not enough threads"},
      {"p 2^24 with room", 134217728, {}, 16777216, {}, "too many threads"},
      {"p 2^24 without room", 19456, {}, 16777216, {}, "memory cost is too small"},
      // 8 * 0x20000000 wraps to 0 in 32 bits: the product must not.
      {"8p wraps in 32 bits", 4294967295u, {}, 0x20000000, {}, "memory cost is too small"},
      {"p 2^24 - 1", 134217720, {}, 16777215, {}, nullptr},
      {"output 3", {}, {}, {}, 3, "output is too short"},
      {"output 4", {}, {}, {}, 4, nullptr},
      {"output huge", {}, {}, {}, 4294967295u, nullptr},
  };
  for (const ConfigCase& c : cases) {
    Options options;
    options.memoryCost = c.memoryCost;
    options.timeCost = c.timeCost;
    options.parallelism = c.parallelism;
    options.outputLen = c.outputLen;
    Result<Argon2Config> config = build_argon2_config(options);
    if (c.error == nullptr) {
      // gtest evaluates the streamed message only on failure, so error() is not called on an
      // accepted configuration.
      EXPECT_TRUE(config.ok()) << c.name << ": " << config.error().message;
    } else {
      // Fatal, because the lines below read the error, which an accepted configuration does not
      // have.
      ASSERT_FALSE(config.ok()) << c.name;
      EXPECT_EQ(config.error().status, Status::InvalidArg) << c.name;
      EXPECT_EQ(config.error().message, c.error) << c.name;
    }
  }
}

TEST(BuildArgon2Config, DefaultsAndMappings) {
  Result<Argon2Config> defaults = build_argon2_config(Options{});
  ASSERT_TRUE(defaults.ok());
  EXPECT_EQ(defaults.value().memoryCost, 19456u);
  EXPECT_EQ(defaults.value().timeCost, 2u);
  EXPECT_EQ(defaults.value().parallelism, 1u);
  EXPECT_EQ(defaults.value().variant, Argon2Variant::Argon2id);
  EXPECT_EQ(defaults.value().version, 0x13u);
  EXPECT_FALSE(defaults.value().outputLength.has_value());
  EXPECT_FALSE(defaults.value().secret.has_value());
  EXPECT_TRUE(defaults.value().associatedData.empty());

  Options options;
  options.algorithm = Algorithm::Argon2i;
  options.version = Version::V0x10;
  options.secret.emplace();
  ASSERT_TRUE(options.secret->assign("key", 3));
  Result<Argon2Config> chosen = build_argon2_config(options);
  ASSERT_TRUE(chosen.ok());
  EXPECT_EQ(chosen.value().variant, Argon2Variant::Argon2i);
  EXPECT_EQ(chosen.value().version, 0x10u);
  ASSERT_TRUE(chosen.value().secret.has_value());
  // Equal pointers show that the configuration views the secret held by the options instead of
  // copying it, so the options must outlive the configuration.
  EXPECT_EQ(chosen.value().secret->data(), options.secret->data());
  EXPECT_EQ(chosen.value().secret->size(), 3u);
}

}  // namespace
}  // namespace argonite
