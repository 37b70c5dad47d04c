// The PHC B64 codec (no padding): known vectors, round trips, the alphabet, strict last
// characters, malformed text, capacities, and no partial output on failure.
#include "phc/b64.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace argonite {
namespace {

using ByteVector = std::vector<std::uint8_t>;

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// An independent encoder: the textbook table walk over 3-byte groups, padding dropped.
std::string referenceEncode(const ByteVector& bytes) {
  // One to three bytes fill a 24-bit group from the top, and a group of r bytes gives r + 1
  // characters. For "f" the group is 0x660000, whose first two 6-bit fields are 25 and 32, hence
  // "Zg".
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = bytes[i] << 16;
    if (i + 1 < bytes.size()) group |= bytes[i + 1] << 8;
    if (i + 2 < bytes.size()) group |= bytes[i + 2];
    std::size_t chars = std::min<std::size_t>(bytes.size() - i, 3) + 1;
    for (std::size_t k = 0; k < chars; ++k) out += kAlphabet[(group >> (18 - 6 * k)) & 63];
  }
  return out;
}

// Returns the text, or "error: " plus the codec's message, so one string comparison covers both
// outcomes. The default capacity leaves room for the 86 characters that 64 bytes need.
std::string encode(const ByteVector& bytes, std::size_t capacity = 128) {
  std::vector<char> out(capacity);
  PhcResult<std::size_t> length = b64Encode(bytes, out);
  if (!length) return "error: " + std::string(phcErrorText(length.error()).view());
  return std::string(out.data(), length.value());
}

// "error: <text>" on failure.
std::string decodeText(std::string_view text, ByteVector* bytes = nullptr,
                       std::size_t capacity = 64) {
  // The vector's size is what tells the decoder its capacity. On failure the return comes before
  // the copy, so the caller's vector keeps its old contents.
  ByteVector out(capacity);
  PhcResult<std::size_t> length = b64Decode(text, out);
  if (!length) return "error: " + std::string(phcErrorText(length.error()).view());
  out.resize(length.value());
  if (bytes) *bytes = out;
  return "ok";
}

ByteVector sampleBytes(std::size_t n) {
  ByteVector bytes(n);
  // Mixing the length into the seed gives different lengths different bytes, while a failing
  // length still reproduces exactly.
  std::uint32_t state = 0x9E3779B9u ^ static_cast<std::uint32_t>(n);
  for (auto& b : bytes) {
    state = state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of a generator modulo 2^32 repeat after short
    // periods.
    b = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

TEST(B64, KnownVectorsWithoutPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, text] : cases) {
    ByteVector bytes(plain.begin(), plain.end());
    EXPECT_EQ(encode(bytes), text);
    ByteVector decoded;
    EXPECT_EQ(decodeText(text, &decoded), "ok") << text;
    EXPECT_EQ(decoded, bytes) << text;
  }
}

// Comparing with referenceEncode catches an encoder and a decoder that share the same mistake,
// which a round trip alone would pass. The lengths end at 64, decodeText's default capacity.
TEST(B64, RoundTripsZeroToSixtyFourBytes) {
  for (std::size_t n = 0; n <= 64; ++n) {
    ByteVector bytes = sampleBytes(n);
    std::string text = encode(bytes);
    EXPECT_EQ(text, referenceEncode(bytes)) << n;
    EXPECT_EQ(text.size(), b64EncodedLength(n)) << n;
    ByteVector decoded;
    EXPECT_EQ(decodeText(text, &decoded), "ok") << n;
    EXPECT_EQ(decoded, bytes) << n;
  }
}

TEST(B64, EveryCharacterMapsToItsValue) {
  ByteVector decoded;
  // The 64 characters decode to 48 bytes holding the 6-bit values 0 to 63 in order, so encoding
  // them again must give back the alphabet.
  ASSERT_EQ(decodeText(kAlphabet, &decoded), "ok");
  EXPECT_EQ(referenceEncode(decoded), kAlphabet);
  EXPECT_EQ(encode(decoded), kAlphabet);
  // Each of the 256 byte values in the last place of a group: only the alphabet decodes.
  for (int c = 0; c < 256; ++c) {
    std::string text = "AAA";
    // For c = 0 this appends a NUL that counts as a fourth character, since the string carries its
    // own length.
    text += static_cast<char>(c);
    std::size_t index = kAlphabet.find(static_cast<char>(c));
    if (index == std::string_view::npos) {
      EXPECT_EQ(decodeText(text), "error: invalid Base64 encoding") << c;
    } else {
      EXPECT_EQ(decodeText(text, &decoded), "ok") << c;
      // The three leading A's are zero bits, so the last character's value lands alone in the
      // third byte: '/' gives {0, 0, 63}.
      EXPECT_EQ(decoded, (ByteVector{0, 0, static_cast<std::uint8_t>(index)})) << c;
    }
  }
}

TEST(B64, UnusedBitsOfTheLastCharacterMustBeZero) {
  // After 2 characters 4 bits are unused, after 3 characters 2 bits.
  for (std::size_t v = 0; v < 64; ++v) {
    std::string two = std::string("Z") + kAlphabet[v];
    std::string three = std::string("Zm") + kAlphabet[v];
    // Two characters carry 12 bits for one byte, so the low 4 bits of the second must be zero: A,
    // Q, g and w pass. Three carry 18 bits for two bytes, which leaves 2 bits and lets multiples
    // of 4 pass.
    EXPECT_EQ(decodeText(two), v % 16 == 0 ? "ok" : "error: invalid Base64 encoding") << two;
    EXPECT_EQ(decodeText(three), v % 4 == 0 ? "ok" : "error: invalid Base64 encoding") << three;
  }
}

TEST(B64, MalformedTextIsBadEncoding) {
  // Each text is short enough for decodeText's default capacity, so the length error cannot hide
  // the encoding error. A lone character after full groups has 6 bits, too few for a byte.
  const char* cases[] = {
      "Zg==", "Zm8=",  "Zm9v====",  // padding
      "A",    "AAAAA", "Zm9vY",     // 4k + 1 characters
      "Zm-v", "Zm.v",  "Zm v",     "Zm9v\n", "Zm9\xC3\xA9",
  };
  for (const char* text : cases)
    EXPECT_EQ(decodeText(text), "error: invalid Base64 encoding") << text;
}

TEST(B64, DecodeCapacity) {
  struct Case {
    std::size_t chars;
    std::size_t capacity;
    bool fits;
  };
  // The size needed is chars * 6 / 8 rounded down: 86 characters give 64 bytes and 87 give 65, 43
  // give 32 and 44 give 33.
  const Case cases[] = {{86, 64, true},  {87, 64, false}, {88, 64, false},
                        {11, 8, true},   {12, 8, false},  {43, 32, true},
                        {44, 32, false}, {0, 0, true},    {2, 0, false}};
  for (const Case& c : cases) {
    // A's are valid and leave zero unused bits, so capacity alone decides the result.
    std::string text(c.chars, 'A');
    ByteVector decoded;
    EXPECT_EQ(decodeText(text, &decoded, c.capacity),
              c.fits ? "ok" : "error: invalid Base64 length")
        << c.chars << " into " << c.capacity;
    if (c.fits) {
      EXPECT_EQ(decoded.size(), b64DecodedLength(c.chars));
    }
  }
  // Length comes first, whatever the characters; and it counts characters, not bytes.
  EXPECT_EQ(decodeText(std::string(87, '=')), "error: invalid Base64 length");
  // The last two bytes are one UTF-8 character, making 86 characters, which fit in 64 bytes.
  // Counted as 87 bytes, the text would need 65 and report the length error instead.
  EXPECT_EQ(decodeText(std::string(85, 'A') + "\xC3\xA9"), "error: invalid Base64 encoding");
}

TEST(B64, EncodeCapacity) {
  // 48 bytes need exactly 64 characters and 49 need 66; 16 bytes need 22, so a capacity of 21 is
  // one short.
  EXPECT_EQ(encode(sampleBytes(48), 64).size(), 64u);
  EXPECT_EQ(encode(sampleBytes(49), 64), "error: invalid Base64 length");
  EXPECT_EQ(encode(sampleBytes(16), 22).size(), 22u);
  EXPECT_EQ(encode(sampleBytes(16), 21), "error: invalid Base64 length");
  EXPECT_EQ(encode({}, 0), "");
}

TEST(B64, FailureLeavesNoPartialOutput) {
  std::array<std::uint8_t, 16> out;
  out.fill(0xAA);
  // The whole text is decoded (9 bytes) before the one test at the end.
  ASSERT_FALSE(b64Decode("////////=AAA", out));
  // The eight slashes decode to six 0xFF bytes, so leftovers would show. The 9 bytes in use must
  // be cleared, and those beyond them must keep their fill.
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], i < 9 ? 0 : 0xAA) << i;

  std::array<char, 4> text;
  text.fill('#');
  // Four bytes need 6 characters, and the refusal must come before the first write.
  ASSERT_FALSE(b64Encode(sampleBytes(4), text));
  EXPECT_EQ(std::string(text.data(), text.size()), "####");
}

}  // namespace
}  // namespace argonite
