// RFC 9106's test vectors for every variant, with every kernel the build compiled and this CPU
// runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "argon2/argon2.h"
#include "argon2/engine.h"
#include "argon2/kernels.h"
#include "cpu_kernels.h"

#include "hex.h"

namespace argonite {
namespace {

using testing::toHex;

struct RfcVector {
  Argon2Variant variant;
  const char* tag;
};

// RFC 9106 section 5: m = 32, t = 3, p = 4, T = 32, version 0x13, P = 32 x 0x01,
// S = 16 x 0x02, K = 8 x 0x03, X = 12 x 0x04. Tags as printed there.
const RfcVector kRfcVectors[] = {
    {Argon2Variant::Argon2d, "512b391b6f1162975371d30919734294f868e3be3984f3c1a13a4db9fabe4acb"},
    {Argon2Variant::Argon2i, "c814d9d1dc7f37aa13f0d77f2494bda1c8de6b016dd388d29952a4c4672b6ce8"},
    {Argon2Variant::Argon2id, "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659"},
};

TEST(Argon2RfcVectors, EveryVariantWithEveryKernel) {
  const std::vector<std::uint8_t> password(32, 0x01);
  const std::vector<std::uint8_t> salt(16, 0x02);
  const std::vector<std::uint8_t> secret(8, 0x03);
  const std::vector<std::uint8_t> data(12, 0x04);
  for (const FillBlockKernel& kernel : testing::kernelsThisCpuRuns()) {
    for (const RfcVector& vector : kRfcVectors) {
      Argon2Config config;
      config.outputLength = 32;
      config.memoryCost = 32;
      config.timeCost = 3;
      config.parallelism = 4;
      config.version = kArgon2Version13;
      config.variant = vector.variant;
      config.secret = std::span<const std::uint8_t>(secret);
      config.associatedData = data;
      std::uint8_t tag[32];
      MemoryLease lease = leaseFor(config);
      ASSERT_EQ(computeArgon2WithKernel(kernel.fill, config, password, salt, tag, lease),
                std::nullopt);
      EXPECT_EQ(toHex(tag), vector.tag)
          << kernel.name << " variant " << static_cast<int>(vector.variant);
    }
  }
}

TEST(Argon2RfcVectors, ActiveKernelIsOneOfTheSupported) {
  bool found = false;
  for (const FillBlockKernel& kernel : testing::kernelsThisCpuRuns()) found |= kernel.fill == activeKernel();
  EXPECT_TRUE(found);
  EXPECT_EQ(supportedKernels().front().name, "portable");
}

}  // namespace
}  // namespace argonite
