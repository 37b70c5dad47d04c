// BLAKE2b against RFC 7693's vector, over message and digest lengths and split updates; H'
// (BLAKE2b of long outputs) at its short and chained lengths.
#include "argon2/blake2b.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "argon2/blake2b_long.h"

#include "hex.h"

namespace argonite {
namespace {

using testing::toHex;

// Bytes i mod 251: no period that lines up with the 128-byte block.
std::vector<std::uint8_t> pattern(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  return bytes;
}

std::string digestHex(std::size_t digestLength, std::span<const std::uint8_t> in) {
  std::vector<std::uint8_t> out(digestLength);
  blake2b(out, in);
  return toHex(out);
}

TEST(Blake2b, RfcAppendixAbc) {
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(digestHex(64, abc),
            "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
            "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923");
}

struct DigestCase {
  std::size_t messageLength;
  std::size_t digestLength;
  const char* hex;
};

// Expected values from Python's hashlib.blake2b(pattern(n), digest_size=d). The lengths sit
// around the block size, where keeping the last block for finalisation matters.
const DigestCase kDigestCases[] = {
    {0, 64,
     "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419"
     "d25e1031afee585313896444934eb04b903a685b1448b755d56f701afe9be2ce"},
    {0, 1, "2e"},
    {3, 32, "3d8c3d594928271f44aad7a04b177154806867bcf918e1549c0bc16f9da2b09b"},
    {127, 20, "535975c8d8c5dd9ed14a9204757b06783dd7b1fb"},
    {128, 64,
     "2319e3789c47e2daa5fe807f61bec2a1a6537fa03f19ff32e87eecbfd64b7e0e"
     "8ccff439ac333b040f19b0c4ddd11a61e24ac1fe0f10a039806c5dcc0da3d115"},
    {129, 48,
     "a95db6e5ccd191793ad20179bfd63e8c7aedf0cc1084549f73127e3fccc738b4"
     "05ac2a93d692e76214320089121073e5"},
    {255, 64,
     "fe2c02da499516b0e9fb2dd70c49eb3629039f632e20a880946fb7bc97a7ab09"
     "deb7d48774d7f0648141c9d9ede19ae6e0dbf07863a128cf4b00195f0f179f74"},
    {256, 7, "8027b8844ed24e"},
    {1000, 64,
     "c11e1c0340bd7e5a1b275f1230c962fad215ecb1391486e74e31b960a2f29963"
     "81a5fad092da06841d5f26e38f6ecfeaf441acbcd1c2de61aef121e7927175f5"},
};

TEST(Blake2b, MessageAndDigestLengths) {
  for (const DigestCase& c : kDigestCases) {
    EXPECT_EQ(digestHex(c.digestLength, pattern(c.messageLength)), c.hex)
        << "message " << c.messageLength << " digest " << c.digestLength;
  }
}

TEST(Blake2b, SplitUpdatesMatchOneShot) {
  for (const DigestCase& c : kDigestCases) {
    const std::vector<std::uint8_t> message = pattern(c.messageLength);
    for (std::size_t chunk : {1u, 64u, 127u, 128u, 129u}) {
      Blake2b hash(c.digestLength);
      for (std::size_t at = 0; at < message.size(); at += chunk) {
        hash.update(std::span(message).subspan(at, std::min(chunk, message.size() - at)));
      }
      std::vector<std::uint8_t> out(c.digestLength);
      hash.finish(out);
      EXPECT_EQ(toHex(out), c.hex) << "message " << c.messageLength << " chunk " << chunk;
    }
  }
}

struct LongCase {
  std::size_t length;
  const char* hex;
};

// H' (RFC 9106 section 3.3) of pattern(72), the size of H0 || LE32 || LE32, computed with a
// short Python script over hashlib.blake2b that follows the section's formulas.
const LongCase kLongCases[] = {
    {4, "ca513e0a"},
    {64,
     "2c6f5fa62d9b0549bfaae2b39e99afca0e624754e43f71bf8b2df8ead7151e36"
     "94fb51c7b4ec6de9b4f66426863ce4a520d7f84db5051250f5b4181f04aa4949"},
    {65,
     "9321f69a406e6ab17f116b5bdc619b9e794806601069888795e1e36eb382839f"
     "6189ffa17b35028daabbc9bf1db409643b9981fb4bb1764fb33325cdb6deafbad6"},
    {100,
     "a6a4f85de6c6002f987ac446963978bfbee889ede3ae0294be1285c0b0fc116c"
     "98ccb83336a570db0417d4177b247e2fc0634ffaca7db6be891e265c40b16700"
     "527240b966318e78c479189553dedb9d31e76f1dae0f1d4e3f44a68b05466e1b"
     "ceb8737e"},
};

TEST(Blake2bLong, ShortAndChainedLengths) {
  const std::vector<std::uint8_t> input = pattern(72);
  for (const LongCase& c : kLongCases) {
    std::vector<std::uint8_t> out(c.length);
    // Split the input in two parts to exercise the concatenation.
    const std::span<const std::uint8_t> parts[] = {std::span(input).first(64),
                                                   std::span(input).subspan(64)};
    blake2bLong(out, parts);
    EXPECT_EQ(toHex(out), c.hex) << "length " << c.length;
  }
}

}  // namespace
}  // namespace argonite
