// The checks of inputs one byte longer than the 32-bit length fields allow, over a 2^32-byte
// address range that is reserved and never touched (Linux: mmap with MAP_NORESERVE).
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <optional>

#include "argon2/argon2.h"
#include "argon2_call.h"

namespace argonite {
namespace {

// Reserved, never touched and so never committed. 64-bit hosts only: the casts below keep
// 32-bit builds compiling, where the test skips before making one.
class HugeRange {
 public:
  HugeRange() {
    void* p = mmap(nullptr, static_cast<std::size_t>(kBytes), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
  }
  ~HugeRange() {
    if (base_ != nullptr) munmap(base_, static_cast<std::size_t>(kBytes));
  }
  bool ok() const { return base_ != nullptr; }
  std::span<std::uint8_t> span() const { return {base_, static_cast<std::size_t>(kBytes)}; }

 private:
  static constexpr std::uint64_t kBytes = std::uint64_t{1} << 32;
  std::uint8_t* base_ = nullptr;
};

struct CheckCase {
  const char* name;
  void (*setUp)(Call&, const HugeRange&);
  std::optional<Argon2Error> expected;
};

const CheckCase kCheckCases[] = {
    // Without a set output length, the output may be 4..2^32-1 bytes.
    {"2^32 bytes without a length", [](Call& c, const HugeRange& r) { c.outputView = r.span(); },
     Argon2Error::OutputTooLong},
    // Input lengths.
    {"password of 2^32 bytes", [](Call& c, const HugeRange& r) { c.passwordView = r.span(); },
     Argon2Error::PasswordTooLong},
    {"salt of 2^32 bytes", [](Call& c, const HugeRange& r) { c.saltView = r.span(); },
     Argon2Error::SaltTooLong},
    {"secret of 2^32 bytes",
     [](Call& c, const HugeRange& r) { c.config.secret = std::span<const std::uint8_t>(r.span()); },
     Argon2Error::SecretTooLong},
    {"associated data of 2^32 bytes",
     [](Call& c, const HugeRange& r) { c.config.associatedData = r.span(); },
     Argon2Error::AssociatedDataTooLong},
    // Check order: the first failure wins.
    {"salt too short before password too long",
     [](Call& c, const HugeRange& r) {
       c.saltView = c.saltView.first(7);
       c.passwordView = r.span();
     },
     Argon2Error::SaltTooShort},
    {"password before salt and secret",
     [](Call& c, const HugeRange& r) {
       c.passwordView = r.span();
       c.saltView = r.span();
       c.config.secret = std::span<const std::uint8_t>(r.span());
     },
     Argon2Error::PasswordTooLong},
    {"salt too long before secret",
     [](Call& c, const HugeRange& r) {
       c.saltView = r.span();
       c.config.secret = std::span<const std::uint8_t>(r.span());
     },
     Argon2Error::SaltTooLong},
};

TEST(Argon2HugeInputChecks, EachCheckAndTheirOrder) {
  if constexpr (sizeof(std::size_t) < 8) GTEST_SKIP() << "needs 2^32-byte spans";
  const HugeRange huge;
  ASSERT_TRUE(huge.ok());
  for (const CheckCase& c : kCheckCases) {
    Call call;
    c.setUp(call, huge);
    EXPECT_EQ(call.run(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace argonite
