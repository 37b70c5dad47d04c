// The native kernel sweep, for the WebAssembly build: every kernel it has must compute the
// portable kernel's bits on single blocks and whole hashes, over the same seeded random cases.
// Exported as argonite_kernel_sweep(): the number of kernels compared, or -1 on a mismatch
// (reported through stderr, the host's console).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "argon2/argon2.h"
#include "argon2/engine.h"
#include "argon2/kernels.h"

namespace argonite {
namespace {

constexpr std::uint64_t kSeed = 0x7a11ed;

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

bool singleBlocksMatch(const FillBlockKernel& kernel) {
  std::mt19937_64 random(kSeed);
  static Block area[4 * 32];
  ReferenceSite site{area, 32, 4, 1, false, 17, 9};
  NextReference following{&site, 4};
  static Block prev, ref, old, expected, actual;
  for (int i = 0; i < 2000; ++i) {
    randomBlock(random, prev);
    randomBlock(random, ref);
    randomBlock(random, old);
    site.ownLaneOnly = i % 3 == 0;
    for (const bool withXor : {false, true}) {
      expected = old;
      actual = old;
      fillBlockPortable(prev, ref, expected, withXor, nullptr);
      following.located = nullptr;
      kernel.fill(prev, ref, actual, withXor, &following);
      const bool located = following.located == nullptr ||
                           following.located == locateReference(site, following.index,
                                                                expected.v[0]);
      if (std::memcmp(&expected, &actual, sizeof(Block)) != 0 || !located) {
        std::fprintf(stderr, "kernel %.*s: block %d (seed %d) withXor %d differs",
                     static_cast<int>(kernel.name.size()), kernel.name.data(), i,
                     static_cast<int>(kSeed), withXor ? 1 : 0);
        return false;
      }
    }
  }
  return true;
}

bool wholeHashesMatch(const FillBlockKernel& kernel) {
  std::mt19937_64 random(kSeed);
  const Argon2Variant variants[] = {Argon2Variant::Argon2d, Argon2Variant::Argon2i,
                                    Argon2Variant::Argon2id};
  std::uint8_t password[40], salt[32], expected[84], actual[84];
  for (int i = 0; i < 150; ++i) {
    Argon2Config config;
    config.variant = variants[random() % 3];
    config.version = random() % 4 == 0 ? kArgon2Version10 : kArgon2Version13;
    config.parallelism = 1 + static_cast<std::uint32_t>(random() % 6);
    config.memoryCost = 8 * config.parallelism + static_cast<std::uint32_t>(random() % 600);
    config.timeCost = 1 + static_cast<std::uint32_t>(random() % 3);
    config.outputLength = 4 + static_cast<std::uint32_t>(random() % 80);
    const std::size_t passwordSize = random() % 40, saltSize = 8 + random() % 24;
    for (std::size_t k = 0; k < passwordSize; ++k) password[k] = static_cast<std::uint8_t>(random());
    for (std::size_t k = 0; k < saltSize; ++k) salt[k] = static_cast<std::uint8_t>(random());
    const std::size_t outSize = *config.outputLength;
    // One lease for each computation: a computation gives its blocks back as it ends.
    MemoryLease portableLease = leaseFor(config);
    const auto a = computeArgon2WithKernel(fillBlockPortable, config, {password, passwordSize},
                                           {salt, saltSize}, {expected, outSize}, portableLease);
    MemoryLease kernelLease = leaseFor(config);
    const auto b = computeArgon2WithKernel(kernel.fill, config, {password, passwordSize},
                                           {salt, saltSize}, {actual, outSize}, kernelLease);
    if (a || b || std::memcmp(expected, actual, outSize) != 0) {
      std::fprintf(stderr, "kernel %.*s: case %d (seed %d) m %u t %u p %u differs",
                   static_cast<int>(kernel.name.size()), kernel.name.data(), i,
                   static_cast<int>(kSeed), config.memoryCost, config.timeCost,
                   config.parallelism);
      return false;
    }
  }
  return true;
}

}  // namespace
}  // namespace argonite

extern "C" __attribute__((visibility("default"))) int argonite_kernel_sweep() {
  const auto kernels = argonite::supportedKernels();
  for (std::size_t k = 1; k < kernels.size(); ++k) {
    if (!argonite::singleBlocksMatch(kernels[k]) || !argonite::wholeHashesMatch(kernels[k])) {
      return -1;
    }
  }
  return static_cast<int>(kernels.size()) - 1;
}

// The kernel names, comma-separated, for the test's report.
extern "C" __attribute__((visibility("default"))) int argonite_kernel_names(char* out, int size) {
  int n = 0;
  for (const argonite::FillBlockKernel& kernel : argonite::supportedKernels()) {
    n += std::snprintf(out + n, n < size ? static_cast<std::size_t>(size - n) : 0, "%s%.*s",
                       n == 0 ? "" : ",", static_cast<int>(kernel.name.size()),
                       kernel.name.data());
  }
  return n;
}
