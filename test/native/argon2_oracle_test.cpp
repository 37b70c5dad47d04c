// Differential test against the reference C implementation (libargon2), which is linked into
// this binary only.
#include <argon2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "argon2/argon2.h"
#include "argon2/engine.h"
#include "argon2/kernels.h"
#include "cpu_kernels.h"

namespace argonite {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// Computes the same Argon2 tag twice, with libargon2 and with this engine, and requires equal
// bytes. One input record goes unchanged to both wrappers, and its text form labels a failure. A
// seeded generator feeds the sweep, which tries each kernel this CPU can run, while the fixed
// table and the secret test use only the active kernel. The defaults form a small valid call
// except for the salt, which starts empty and must be given at least 8 bytes.
struct Case {
  Argon2Variant variant = Argon2Variant::Argon2id;
  std::uint32_t version = kArgon2Version13;
  std::uint32_t m = 8;
  std::uint32_t t = 1;
  std::uint32_t p = 1;
  ByteVector password;
  ByteVector salt;
  std::optional<ByteVector> secret;
  ByteVector data;
  std::uint32_t outputLength = 32;
};

std::string describe(const Case& c) {
  return "variant " + std::to_string(static_cast<int>(c.variant)) + " version " +
         std::to_string(c.version) + " m " + std::to_string(c.m) + " t " + std::to_string(c.t) +
         " p " + std::to_string(c.p) + " |P| " + std::to_string(c.password.size()) + " |S| " +
         std::to_string(c.salt.size()) + " |K| " +
         (c.secret ? std::to_string(c.secret->size()) : std::string("none")) + " |X| " +
         std::to_string(c.data.size()) + " T " + std::to_string(c.outputLength);
}

// The inputs are copied first because argon2_context holds non-const pointers while the case is
// const. An absent secret and an empty one look alike here, since both arrive as a null pointer
// with length 0.
ByteVector oracle(const Case& c) {
  ByteVector out(c.outputLength);
  ByteVector password = c.password;
  ByteVector salt = c.salt;
  ByteVector secret = c.secret.value_or(ByteVector{});
  ByteVector data = c.data;
  // Value initialization leaves the allocation callbacks null, so the library uses its own
  // allocator.
  argon2_context context{};
  context.out = out.data();
  context.outlen = c.outputLength;
  context.pwd = password.data();
  context.pwdlen = static_cast<std::uint32_t>(password.size());
  context.salt = salt.data();
  context.saltlen = static_cast<std::uint32_t>(salt.size());
  context.secret = secret.empty() ? nullptr : secret.data();
  context.secretlen = static_cast<std::uint32_t>(secret.size());
  context.ad = data.empty() ? nullptr : data.data();
  context.adlen = static_cast<std::uint32_t>(data.size());
  context.t_cost = c.t;
  context.m_cost = c.m;
  context.lanes = c.p;
  // One thread: the result is the same, and under qemu-arm each thread the reference starts
  // leaves memory behind in the emulator, which the memory limit then counts.
  context.threads = 1;
  context.version = c.version;
  context.flags = ARGON2_DEFAULT_FLAGS;
  // The cast relies on both enums numbering the variants alike: 0 for d, 1 for i and 2 for id.
  const int rc = argon2_ctx(&context, static_cast<argon2_type>(c.variant));
  // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
  // After a failure the buffer is still returned and the caller's comparison runs as well.
  EXPECT_EQ(rc, ARGON2_OK) << argon2_error_message(rc) << " for " << describe(c);
  return out;
}

// The configuration only views the secret and the associated data, so the case has to outlive the
// computation. The kernel is a parameter so that one case can be run through several of them.
ByteVector ours(const Case& c, FillBlockFn kernel) {
  Argon2Config config;
  config.outputLength = c.outputLength;
  config.memoryCost = c.m;
  config.timeCost = c.t;
  config.parallelism = c.p;
  config.version = c.version;
  config.variant = c.variant;
  // Set only when present, which keeps "no secret" and "empty secret" distinct on the way into the
  // engine.
  if (c.secret) config.secret = std::span<const std::uint8_t>(*c.secret);
  config.associatedData = c.data;
  ByteVector out(c.outputLength);
  MemoryLease lease = leaseFor(config);
  const auto error = computeArgon2WithKernel(kernel, config, c.password, c.salt, out, lease);
  EXPECT_EQ(error, std::nullopt) << describe(c);
  return out;
}

class CaseMaker {
 public:
  explicit CaseMaker(std::uint64_t seed) : random_(seed) {}

  // Each field draws from the one generator, so adding, removing or reordering a draw changes the
  // later cases too. Lanes are drawn before memory because the valid memory range starts at 8p.
  Case next() {
    Case c;
    c.variant = static_cast<Argon2Variant>(below(3));
    c.version = below(2) == 0 ? kArgon2Version10 : kArgon2Version13;
    c.p = 1 + below(8);
    c.t = 1 + below(5);
    c.m = memoryCost(c.p);
    c.password = password();
    // Salt lengths run from 8, the shortest accepted, to 64 bytes.
    c.salt = bytes(8 + below(57));
    switch (below(3)) {
      case 0:
        break;  // no secret
      case 1:
        c.secret = ByteVector{};
        break;
      default:
        c.secret = bytes(1 + below(64));
    }
    c.data = bytes(below(3) == 0 ? 0 : below(49));
    c.outputLength = outputLength();
    return c;
  }

 private:
  // Uniform over 0..n-1. n must be at least 1, since 0 would wrap the upper bound to 2^32-1. The
  // distribution's algorithm is left to the standard library, so one seed can give different cases
  // on another platform.
  std::uint32_t below(std::uint32_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random_);
  }

  ByteVector bytes(std::size_t length) {
    ByteVector out(length);
    for (auto& b : out) b = static_cast<std::uint8_t>(below(256));
    return out;
  }

  // The minimum 8p, values that are not multiples of 4p, and now and then up to 4 MiB.
  std::uint32_t memoryCost(std::uint32_t p) {
    switch (below(8)) {
      case 0:
      case 1:
        return 8 * p;
      case 2:
      case 3:
        // The tail adds 1..4p-1 to a multiple of 4p, so the engine has to round down. With p = 3
        // and a draw of 2 the base is 24 + 24 = 48, and m lands in 49..59, which rounds back to
        // 48.
        return 8 * p + 4 * p * below(8) + 1 + below(4 * p - 1);
      case 7:
        // The +1 makes 4096 itself reachable: for p = 8 the range is 64..4096 KiB.
        return 8 * p + below(4096 - 8 * p + 1);
      default:
        return 8 * p + below(512);
    }
  }

  // Random bytes with at least one NUL and one byte above 0x7f when there is room.
  ByteVector password() {
    // Lengths are 0..64, so the empty password is drawn as well.
    ByteVector out = bytes(below(65));
    if (out.size() >= 2) {
      out[below(static_cast<std::uint32_t>(out.size()))] = 0x00;
      out[below(static_cast<std::uint32_t>(out.size()))] |= 0x80;
    }
    return out;
  }

  // H' changes shape at 64 bytes: keep the edges around it, and long outputs up to 1024.
  std::uint32_t outputLength() {
    static const std::uint32_t edges[] = {4, 5, 16, 32, 63, 64, 65, 96, 97, 1024};
    // Half of the draws pick an edge; the others spread evenly over 4..1024.
    if (below(2) == 0) return edges[below(sizeof edges / sizeof edges[0])];
    return 4 + below(1021);
  }

  std::mt19937_64 random_;
};

TEST(Argon2Oracle, SeededSweepMatchesReference) {
  constexpr std::uint64_t kSeed = 0x9106;
  constexpr int kCases = 400;
  CaseMaker maker(kSeed);
  for (int i = 0; i < kCases; ++i) {
    // A case depends on the draws before it, so repeating case i means running the generator from
    // the seed through all the earlier ones.
    const Case c = maker.next();
    // The reference runs once per case, and its tag is then compared with that of each kernel.
    const ByteVector expected = oracle(c);
    for (const FillBlockKernel& kernel : testing::kernelsThisCpuRuns()) {
      // Stops at the first mismatch, and the message carries the seed, the index, the kernel and
      // the parameters needed to repeat it.
      ASSERT_EQ(ours(c, kernel.fill), expected) << "case " << i << " (seed " << kSeed << ") kernel "
                                                << kernel.name << ": " << describe(c);
    }
  }
}

// Named cases the sweep may hit only by chance: each crosses one boundary of the algorithm.
TEST(Argon2Oracle, BoundaryCasesMatchReference) {
  const ByteVector password = {'p', 0x00, 0xc3, 0xa9, 0xff};
  const ByteVector salt(8, 0x5a);
  // Memory is in KiB, one block each. A segment has m'/(4p) blocks and an address block serves 128
  // of them, so 2048 KiB with one lane gives 512 blocks and 4 address blocks, and with two lanes
  // 256 and 2. In the rounding row m is 35 and 4p is 12, so m' is 24, while H0 still hashes 35.
  const struct {
    const char* name;
    Argon2Variant variant;
    std::uint32_t version, m, t, p, outputLength;
  } cases[] = {
      {"0x10 overwrites in later passes (d)", Argon2Variant::Argon2d, kArgon2Version10, 64, 3, 1,
       32},
      {"0x10 overwrites in later passes (i)", Argon2Variant::Argon2i, kArgon2Version10, 64, 3, 2,
       32},
      {"0x10 overwrites in later passes (id)", Argon2Variant::Argon2id, kArgon2Version10, 64, 3, 2,
       32},
      {"more than one address block per segment (i)", Argon2Variant::Argon2i, kArgon2Version13,
       2048, 2, 1, 32},
      {"more than one address block per segment (id)", Argon2Variant::Argon2id, kArgon2Version13,
       2048, 2, 2, 32},
      {"m' rounds down and H0 keeps m", Argon2Variant::Argon2id, kArgon2Version13, 8 * 3 + 11, 1, 3,
       32},
      {"minimum memory with many lanes", Argon2Variant::Argon2d, kArgon2Version13, 64, 2, 8, 64},
      {"tag of 65 bytes chains H'", Argon2Variant::Argon2i, kArgon2Version13, 32, 1, 1, 65},
      {"tag of 4 bytes", Argon2Variant::Argon2id, kArgon2Version10, 32, 1, 1, 4},
      // From 128 MiB the first pass streams its blocks out of a small buffer.
      {"a streamed first pass, lanes in turns, then a second pass", Argon2Variant::Argon2id,
       kArgon2Version13, 131072, 2, 4, 32},
      {"a streamed first pass of one lane", Argon2Variant::Argon2d, kArgon2Version10, 131072 + 4, 1,
       1, 32},
  };
  for (const auto& named : cases) {
    Case c;
    c.variant = named.variant;
    c.version = named.version;
    c.m = named.m;
    c.t = named.t;
    c.p = named.p;
    c.password = password;
    c.salt = salt;
    c.outputLength = named.outputLength;
    EXPECT_EQ(ours(c, activeKernel()), oracle(c)) << named.name;
  }
}

TEST(Argon2Oracle, EmptySecretEqualsNoSecretAndASecretChangesTheTag) {
  Case c;
  c.m = 16;
  c.t = 2;
  c.password = {'p', 'w'};
  c.salt = ByteVector(16, 0x11);
  const ByteVector none = ours(c, activeKernel());
  c.secret = ByteVector{};
  EXPECT_EQ(ours(c, activeKernel()), none);
  // One zero byte is a real secret: its length enters H0, so the tag must differ from the one
  // without a secret. The reference then confirms that the new tag is right and not merely
  // different.
  c.secret = ByteVector{0x00};
  const ByteVector withSecret = ours(c, activeKernel());
  EXPECT_NE(withSecret, none);
  EXPECT_EQ(withSecret, oracle(c));
}

}  // namespace
}  // namespace argonite
