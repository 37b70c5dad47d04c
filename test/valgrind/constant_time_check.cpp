// Run under valgrind's memcheck (scripts/ctgrind.js): secrets are marked undefined, so any
// branch or memory index that depends on them is reported. `control` runs a deliberately
// leaky decoder instead, to show that the check sees such faults at all.
#include <valgrind/memcheck.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <span>
#include <string_view>

#include "hashing/constant_time.h"
#include "phc/b64.h"

namespace {

using namespace argonite;

template <class T>
void secret(T& object) {
  VALGRIND_MAKE_MEM_UNDEFINED(&object, sizeof object);
}

// Only the result leaves: it is what the caller is meant to learn.
template <class T>
T declassify(T value) {
  volatile T held = value;
  VALGRIND_MAKE_MEM_DEFINED(const_cast<T*>(&held), sizeof held);
  return held;
}

std::mt19937_64 rng(20240611);

template <std::size_t N>
std::array<std::uint8_t, N> randomBytes() {
  std::array<std::uint8_t, N> bytes;
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

int compare() {
  int matches = 0;
  for (int round = 0; round < 64; ++round) {
    const std::size_t length = 10 + round % 55;  // lengths are public
    std::array<std::uint8_t, 64> a = randomBytes<64>();
    std::array<std::uint8_t, 64> b = a;
    // Equal, differing in the first, a middle or the last byte, or everywhere.
    if (round % 5 == 1) b[0] ^= 1;
    if (round % 5 == 2) b[length / 2] ^= 0x80;
    if (round % 5 == 3) b[length - 1] ^= 0xFF;
    if (round % 5 == 4) b = randomBytes<64>();
    secret(a);
    secret(b);
    matches += declassify(constantTimeEqual(std::span(a).first(length), std::span(b).first(length)));
  }
  return matches;
}

// Encodes secret bytes, then decodes the (still secret) text. The characters' top two bits
// decide only whether a byte starts a character (the public length); their low six bits are
// the secret.
int roundTrip() {
  int bytesOut = 0;
  for (int round = 0; round < 64; ++round) {
    std::array<std::uint8_t, 48> bytes = randomBytes<48>();
    const std::size_t length = round % 49;
    secret(bytes);
    std::array<char, 64> text{};
    PhcResult<std::size_t> written = b64Encode(std::span(bytes).first(length), text);
    if (!written) return -1;
    const std::size_t chars = written.value();
    std::array<std::uint8_t, 64> lowSixBits;
    lowSixBits.fill(0x3F);
    VALGRIND_SET_VBITS(text.data(), lowSixBits.data(), chars);  // 1 bits are undefined
    std::array<std::uint8_t, 48> decoded{};
    PhcResult<std::size_t> read = b64Decode(std::string_view(text.data(), chars), decoded);
    bytesOut += read ? static_cast<int>(read.value()) : 0;
  }
  return bytesOut;
}

// The decoder this design forbids: a table indexed by the character, and an early exit.
int leakyDecode(std::string_view text, std::uint8_t* out) {
  static const std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  static std::array<std::int8_t, 256> table = [] {
    std::array<std::int8_t, 256> t;
    t.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return t;
  }();
  std::uint32_t pending = 0;
  int bits = 0, written = 0;
  for (char c : text) {
    const int value = table[static_cast<unsigned char>(c)];
    if (value < 0) return -1;
    pending = pending << 6 | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) out[written++] = static_cast<std::uint8_t>(pending >> (bits -= 8));
  }
  return written;
}

int control() {
  std::array<char, 44> text;
  std::memcpy(text.data(), "c29tZSBzZWNyZXQgYnl0ZXMgb2YgYSBzdG9yZWQgaGFz", text.size());
  secret(text);
  std::array<std::uint8_t, 33> out{};
  return declassify(leakyDecode(std::string_view(text.data(), text.size()), out.data()));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "control") {
    std::printf("leaky decoder: %d bytes\n", control());
    return 0;
  }
  if (!RUNNING_ON_VALGRIND) std::fprintf(stderr, "not under valgrind: nothing is checked\n");
  std::printf("constantTimeEqual: %d of 64 pairs equal\n", compare());
  std::printf("b64Encode/b64Decode: %d bytes round-tripped\n", roundTrip());
  return 0;
}
