// Every block kernel the build compiled and this CPU runs must compute the portable kernel's
// bits, on single block calls and on whole hashes over a seeded random sweep; the dispatcher
// must offer each and pick the widest. The portable kernel's whole hashes must be the build
// machine's, whatever the byte order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "argon2/argon2.h"
#include "argon2/blake2b.h"
#include "argon2/engine.h"
#include "argon2/kernels.h"
#include "cpu_kernels.h"

namespace argonite {
namespace {

constexpr std::uint64_t kSeed = 0x7a11ed;

class KernelEquality : public ::testing::TestWithParam<FillBlockKernel> {};

// Random words, with some blocks biased to all-ones and all-zero halves so that the 32-bit
// products and 64-bit sums hit their carries.
void randomBlock(std::mt19937_64& random, Block& block) {
  const int shape = static_cast<int>(random() % 4);
  for (std::uint64_t& word : block.v) {
    word = random();
    if (shape == 1) word |= 0xFFFFFFFFull;
    if (shape == 2) word = (random() & 1) ? ~0ull : 0;
  }
}

// A kernel that locates the next reference early must find the block that word 0 of its own
// finished output names (under 0x13 that word includes the old block's).
TEST_P(KernelEquality, SingleBlocksMatchPortable) {
  std::mt19937_64 random(kSeed);
  static Block area[4 * 32];
  ReferenceSite site{area, 32, 4, 1, false, 17, 9};
  NextReference following{&site, 4};
  for (int i = 0; i < 2000; ++i) {
    Block prev, ref, old;
    randomBlock(random, prev);
    randomBlock(random, ref);
    randomBlock(random, old);
    site.ownLaneOnly = i % 3 == 0;
    for (const bool withXor : {false, true}) {
      Block expected = old, actual = old;
      fillBlockPortable(prev, ref, expected, withXor, nullptr);
      following.located = nullptr;
      GetParam().fill(prev, ref, actual, withXor, &following);
      ASSERT_EQ(std::memcmp(&expected, &actual, sizeof(Block)), 0)
          << "block " << i << " (seed " << kSeed << ") withXor " << withXor;
      if (following.located != nullptr) {
        ASSERT_EQ(following.located, locateReference(site, following.index, expected.v[0]))
            << "block " << i << " withXor " << withXor;
      }
    }
  }
}

std::vector<std::uint8_t> hashWith(FillBlockFn fill, const Argon2Config& config,
                                   const std::vector<std::uint8_t>& password,
                                   const std::vector<std::uint8_t>& salt) {
  std::vector<std::uint8_t> out(config.outputLength.value_or(32));
  MemoryLease lease = leaseFor(config);
  EXPECT_EQ(computeArgon2WithKernel(fill, config, password, salt, out, lease), std::nullopt);
  return out;
}

// The seeded sweep's cases: every variant and version, 1 to 6 lanes, odd memory sizes, outputs
// of 4 to 83 bytes, empty to 39-byte passwords.
struct SweepCase {
  Argon2Config config;
  std::vector<std::uint8_t> password, salt;
};

std::vector<SweepCase> sweepCases() {
  std::mt19937_64 random(kSeed);
  const Argon2Variant variants[] = {Argon2Variant::Argon2d, Argon2Variant::Argon2i,
                                    Argon2Variant::Argon2id};
  std::vector<SweepCase> cases(150);
  for (SweepCase& c : cases) {
    Argon2Config& config = c.config;
    config.variant = variants[random() % 3];
    config.version = random() % 4 == 0 ? kArgon2Version10 : kArgon2Version13;
    config.parallelism = 1 + static_cast<std::uint32_t>(random() % 6);
    config.memoryCost = 8 * config.parallelism + static_cast<std::uint32_t>(random() % 600);
    config.timeCost = 1 + static_cast<std::uint32_t>(random() % 3);
    config.outputLength = 4 + static_cast<std::uint32_t>(random() % 80);
    c.password.resize(random() % 40);
    c.salt.resize(8 + random() % 24);
    for (auto& byte : c.password) byte = static_cast<std::uint8_t>(random());
    for (auto& byte : c.salt) byte = static_cast<std::uint8_t>(random());
  }
  return cases;
}

TEST_P(KernelEquality, WholeHashesMatchPortable) {
  const auto cases = sweepCases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& [config, password, salt] = cases[i];
    ASSERT_EQ(hashWith(GetParam().fill, config, password, salt),
              hashWith(fillBlockPortable, config, password, salt))
        << "case " << i << " (seed " << kSeed << ") m " << config.memoryCost << " t "
        << config.timeCost << " p " << config.parallelism;
  }
}

// The sweep's hashes from the portable kernel, digested into one line, must be the same bytes
// on every machine: the cross-target driver (scripts/test-cross.sh) runs this on the build
// machine first and hands its line to the emulated target in ARGONITE_SWEEP_DIGEST.
TEST(SeededSweep, PortableHashesMatchTheBuildMachines) {
  Blake2b digest(32);
  for (const auto& [config, password, salt] : sweepCases()) {
    const auto out = hashWith(fillBlockPortable, config, password, salt);
    digest.update(out);
  }
  std::vector<std::uint8_t> sum(32);
  digest.finish(sum);
  std::string line;
  for (const std::uint8_t byte : sum) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", byte);
    line += two;
  }
  std::printf("seeded sweep digest: %s\n", line.c_str());
  const char* expected = std::getenv("ARGONITE_SWEEP_DIGEST");
  if (expected == nullptr || *expected == '\0') {
    GTEST_SKIP() << "no other machine's digest to compare (ARGONITE_SWEEP_DIGEST)";
  }
  EXPECT_EQ(line, expected);
}

// The portable kernel is the reference, so it is not compared with itself.
std::vector<FillBlockKernel> kernelsUnderTest() {
  const auto all = testing::kernelsThisCpuRuns();
  return {all.begin() + 1, all.end()};
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KernelEquality);
INSTANTIATE_TEST_SUITE_P(EveryKernel, KernelEquality, ::testing::ValuesIn(kernelsUnderTest()),
                         [](const ::testing::TestParamInfo<FillBlockKernel>& info) {
                           return std::string(info.param.name);
                         });

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text.empty() ? "none" : text;
}

// The build names the kernels it compiled and the CPU says which it runs. The dispatcher must
// offer each of them with the CPU's verdict, and pick the last one the CPU runs: a kernel it
// drops or offers wrongly fails here (the sweep above forces each one regardless).
TEST(KernelSweep, EveryKernelTheCpuRunsTakesPart) {
  std::vector<std::string> swept, lacking;
  for (const std::string& name : testing::builtKernelNames()) {
    const std::optional<bool> runs = testing::cpuRunsKernel(name);
    if (!runs) {
      ADD_FAILURE() << "kernel " << name << " is compiled but test/native/cpu_kernels.h cannot "
                    << "tell whether this CPU runs it";
      continue;
    }
    (*runs ? swept : lacking).push_back(name);
    const auto built = builtKernels();
    const auto found = std::find_if(built.begin(), built.end(),
                                    [&](const BuiltKernel& k) { return k.kernel.name == name; });
    if (found == built.end()) {
      ADD_FAILURE() << "kernel " << name << " is compiled but the dispatcher does not offer it";
      continue;
    }
    EXPECT_EQ(found->cpuSupports, *runs)
        << "kernel " << name << ": the dispatcher says this CPU " << (found->cpuSupports ? "runs" : "lacks")
        << " it, the CPU says " << (*runs ? "it runs it" : "it lacks it");
  }
  const std::vector<FillBlockKernel> runnable = testing::kernelsThisCpuRuns();
  ASSERT_FALSE(runnable.empty());
  EXPECT_EQ(activeKernel(), runnable.back().fill)
      << "the dispatcher does not use " << runnable.back().name << ", the widest kernel this CPU runs";
  std::printf("kernels in the sweep: %s; this CPU lacks: %s; left out of the build: %s\n",
              joined(swept).c_str(), joined(lacking).c_str(),
              joined(testing::namesIn(ARGONITE_LEFT_OUT_KERNELS)).c_str());
}

}  // namespace
}  // namespace argonite
