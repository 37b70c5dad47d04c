// BLAKE2b: compression, streaming and finalisation.
#include "argon2/blake2b.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "argon2/byte_order.h"
#include "base/wipe.h"

namespace argonite {
namespace {

// Computes unkeyed BLAKE2b over input that may arrive in pieces. The constructor seeds the
// chaining value, update feeds it full 128-byte blocks, and finish pads and compresses the last
// one before writing the digest. Both go through compress, which reads the byte counter, so the
// counter must be advanced before each call. One block is always held back until finish, because
// the last block is compressed with a different flag.
constexpr std::uint64_t kIv[8] = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
};

// Rounds 10 and 11 reuse the permutations of rounds 0 and 1.
constexpr std::uint8_t kSigma[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

// n must lie in 1..63, since a shift by 64 would be undefined; the callers use 32, 24, 16 and 63.
inline std::uint64_t rotr(std::uint64_t x, unsigned n) {
  return (x >> n) | (x << (64 - n));
}

// Each statement reads what the one before it wrote, so the order is fixed. Two message words
// enter, one in each half.
inline void mix(std::uint64_t* v, int a, int b, int c, int d, std::uint64_t x, std::uint64_t y) {
  v[a] = v[a] + v[b] + x;
  v[d] = rotr(v[d] ^ v[a], 32);
  v[c] = v[c] + v[d];
  v[b] = rotr(v[b] ^ v[c], 24);
  v[a] = v[a] + v[b] + y;
  v[d] = rotr(v[d] ^ v[a], 16);
  v[c] = v[c] + v[d];
  v[b] = rotr(v[b] ^ v[c], 63);
}

}  // namespace

// The digest length is part of the starting state: for 32 bytes, h_[0] is XORed with 0x01010020. A
// short digest is therefore not a prefix of a longer one.
Blake2b::Blake2b(std::size_t digestLength) : digestLength_(digestLength) {
  assert(digestLength >= 1 && digestLength <= kMaxDigest);
  std::memcpy(h_, kIv, sizeof h_);
  // Parameter block: digest length, no key, fanout 1, depth 1.
  h_[0] ^= 0x01010000u ^ static_cast<std::uint64_t>(digestLength);
}

Blake2b::~Blake2b() {
  wipe(h_, sizeof h_);
  wipe(buffer_, sizeof buffer_);
}

void Blake2b::addToCounter(std::size_t bytes) {
  const std::uint64_t n = bytes;
  t_[0] += n;
  // An unsigned sum smaller than what was added has wrapped, so the carry goes into the high word.
  if (t_[0] < n) ++t_[1];
}

void Blake2b::compress(const std::uint8_t* block, bool last) {
  std::uint64_t m[16];
  std::uint64_t v[16];
  for (int i = 0; i < 16; ++i) m[i] = load64le(block + 8 * i);
  for (int i = 0; i < 8; ++i) {
    v[i] = h_[i];
    v[i + 8] = kIv[i];
  }
  v[12] ^= t_[0];
  v[13] ^= t_[1];
  if (last) v[14] = ~v[14];
  for (int round = 0; round < 12; ++round) {
    const std::uint8_t* s = kSigma[round % 10];
    // The first four calls mix the columns of the 4x4 state, the next four its diagonals, so that
    // changes spread between columns.
    mix(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
    mix(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
    mix(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
    mix(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
    mix(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
    mix(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
    mix(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
    mix(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
  }
  for (int i = 0; i < 8; ++i) h_[i] ^= v[i] ^ v[i + 8];
  wipe(m, sizeof m);
  wipe(v, sizeof v);
}

// For 300 bytes in one call, two blocks are compressed straight from the input and 44 bytes stay
// buffered; finish then brings the counter from 256 to 300.
void Blake2b::update(std::span<const std::uint8_t> data) {
  const std::uint8_t* in = data.data();
  std::size_t remaining = data.size();
  while (remaining > 0) {
    // A full buffer is compressed only once more input shows it is not the last block.
    if (buffered_ == kBlockBytes) {
      addToCounter(kBlockBytes);
      compress(buffer_, false);
      buffered_ = 0;
    }
    if (buffered_ == 0) {
      // The comparison is strict so that an exact multiple keeps its final block: of 256 bytes,
      // 128 are compressed here and 128 go to the buffer.
      while (remaining > kBlockBytes) {
        addToCounter(kBlockBytes);
        compress(in, false);
        in += kBlockBytes;
        remaining -= kBlockBytes;
      }
    }
    const std::size_t take = std::min(remaining, kBlockBytes - buffered_);
    std::memcpy(buffer_ + buffered_, in, take);
    buffered_ += take;
    in += take;
    remaining -= take;
  }
}

void Blake2b::finish(std::span<std::uint8_t> digest) {
  assert(digest.size() == digestLength_);
  // Only real input bytes are counted, not the zero padding. Empty input thus compresses one
  // all-zero block with a counter of 0.
  addToCounter(buffered_);
  std::memset(buffer_ + buffered_, 0, kBlockBytes - buffered_);
  compress(buffer_, true);
  std::uint8_t full[kMaxDigest];
  // All 64 bytes are serialised first because the digest length need not be a multiple of 8.
  for (int i = 0; i < 8; ++i) store64le(full + 8 * i, h_[i]);
  // A digest may be a tag: no copy of it left in vector registers (base/wipe.h).
  copySecret(digest.data(), full, digestLength_);
  wipe(full, sizeof full);
}

void blake2b(std::span<std::uint8_t> out, std::span<const std::uint8_t> in) {
  Blake2b hash(out.size());
  hash.update(in);
  hash.finish(out);
}

}  // namespace argonite
