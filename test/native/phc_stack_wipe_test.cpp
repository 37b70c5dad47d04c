// A fresh PHC hash leaves no copy of its tag on the stack of the thread that made it: neither
// the raw bytes nor their B64 text, nor in registers that the next signal handler or lazily
// bound call writes out there.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string_view>

#include "hashing/argon2_params.h"
#include "hashing/hash_to_phc.h"
#include "phc/b64.h"

namespace argonite {
namespace {

constexpr std::size_t kScanned = 64 * 1024;

// Hashes in a frame of its own; returns the PHC string.
[[gnu::noinline]] String hashInOwnFrame() {
  Options options;
  options.memoryCost = 8;
  options.timeCost = 1;
  static constexpr std::uint8_t kPassword[] = {'s', 'e', 'c', 'r', 'e', 't'};
  MemoryLease lease = MemoryLease::wait(hashBlockBytes(options));
  Result<String> phc = compute_phc_hash(ByteView(kPassword, sizeof kPassword), options, lease);
  return phc ? std::move(phc).value() : String();
}

// Fills the stack below this frame with a pattern, so that what is found there afterwards was
// written by what ran since, whatever ran before.
[[gnu::noinline]] void fillStackBelow() {
  unsigned char below[kScanned];
  std::memset(below, 0xa5, sizeof below);
  __asm__ __volatile__("" : : "r"(below) : "memory");
}

#if defined(SIGUSR2) && !defined(_WIN32)
// Delivering a signal writes every register, the vector ones included, to the stack below
// (the signal frame): what a computation left in registers is there for the next handler.
void ignoreSignal(int) {}
bool spillRegisters() {
  struct sigaction action = {};
  struct sigaction previous = {};
  action.sa_handler = ignoreSignal;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGUSR2, &action, &previous) != 0) return false;
  const bool raised = std::raise(SIGUSR2) == 0;
  sigaction(SIGUSR2, &previous, nullptr);
  return raised;
}
#else
bool spillRegisters() {
  return false;
}
#endif

// Copies what the stack below this frame holds now, where the hash's frames were.
[[gnu::noinline]] void copyStackBelow(unsigned char* out) {
  unsigned char below[kScanned];
  unsigned char* seen = below;
  // Left as they are: the bytes of earlier frames are the point.
  __asm__ __volatile__("" : "+r"(seen) : : "memory");
  std::memcpy(out, seen, kScanned);
}

bool holds(const unsigned char* haystack, std::size_t size, const void* needle, std::size_t n) {
  const auto* first = static_cast<const unsigned char*>(needle);
  return std::search(haystack, haystack + size, first, first + n) != haystack + size;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(PhcStackWipe, NoCopyOfTheTagStaysOnTheStack) {
  if (kSanitized) GTEST_SKIP() << "the address sanitizer moves locals off the stack";
  fillStackBelow();
  const String phc = hashInOwnFrame();
  ASSERT_FALSE(phc.empty());
  // Where no signal can be raised to this thread, what stays in registers is not looked for.
  (void)spillRegisters();
  static unsigned char stack[kScanned];
  copyStackBelow(stack);

  const std::string_view text(phc.data(), phc.size());
  const std::string_view tagText = text.substr(text.rfind('$') + 1);
  unsigned char tag[64];
  PhcResult<std::size_t> decoded = b64Decode(tagText, tag);
  ASSERT_TRUE(decoded.ok());
  // A prefix of 16 characters or bytes is far too long to turn up by chance.
  EXPECT_FALSE(holds(stack, kScanned, tagText.data(), 16)) << "the B64 text of the tag";
  EXPECT_FALSE(holds(stack, kScanned, tag, 16)) << "the raw tag";
}

}  // namespace
}  // namespace argonite
