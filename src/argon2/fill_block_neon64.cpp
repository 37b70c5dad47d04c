// AArch64 block kernel. Advanced SIMD is part of the base architecture, so this file needs no
// flags of its own and dispatch needs no CPU test. Each 128-bit register holds one pair
// (v2i, v2i+1) of a row or column, as in the x86 kernels, and two rows or columns are
// permuted side by side: the 32 registers hold both and the constants.
#include "argon2/fill_block.h"

#if defined(__aarch64__)

#include <arm_neon.h>

namespace argonite {
namespace {

using V = uint64x2_t;

inline V rotr32(V x) {
  return vreinterpretq_u64_u32(vrev64q_u32(vreinterpretq_u32_u64(x)));
}
// Rotations by whole bytes are one table lookup each.
inline V rotr24(V x) {
  constexpr uint8x16_t kBytes = {3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10};
  return vreinterpretq_u64_u8(vqtbl1q_u8(vreinterpretq_u8_u64(x), kBytes));
}
inline V rotr16(V x) {
  constexpr uint8x16_t kBytes = {2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9};
  return vreinterpretq_u64_u8(vqtbl1q_u8(vreinterpretq_u8_u64(x), kBytes));
}
inline V rotr63(V x) {
  return vsriq_n_u64(vaddq_u64(x, x), x, 63);
}
// [x.hi, y.lo]
inline V pick(V x, V y) {
  return vextq_u64(x, y, 1);
}

inline uint32x4_t low32(V x, V y) {  // lo32 of x's two words, then of y's
  return vuzp1q_u32(vreinterpretq_u32_u64(x), vreinterpretq_u32_u64(y));
}

// BlaMka, a + b + 2 * lo32(a) * lo32(b), on two independent pairs: one uzp1 gathers the low
// halves of a0 and a1 (another those of b0 and b1), and the products are accumulated twice, so
// the pair costs eight instructions instead of ten.
inline void blamka2(V& a0, V b0, V& a1, V b1) {
  const uint32x4_t x = low32(a0, a1), y = low32(b0, b1);
  const uint32x2_t x0 = vget_low_u32(x), y0 = vget_low_u32(y);
  a0 = vmlal_u32(vmlal_u32(vaddq_u64(a0, b0), x0, y0), x0, y0);
  a1 = vmlal_high_u32(vmlal_high_u32(vaddq_u64(a1, b1), x, y), x, y);
}

// GB on two columns (or diagonals) at once, each register holding two of them.
inline void gb2(V& a0, V& b0, V& c0, V& d0, V& a1, V& b1, V& c1, V& d1) {
  blamka2(a0, b0, a1, b1);
  d0 = rotr32(veorq_u64(d0, a0)), d1 = rotr32(veorq_u64(d1, a1));
  blamka2(c0, d0, c1, d1);
  b0 = rotr24(veorq_u64(b0, c0)), b1 = rotr24(veorq_u64(b1, c1));
  blamka2(a0, b0, a1, b1);
  d0 = rotr16(veorq_u64(d0, a0)), d1 = rotr16(veorq_u64(d1, a1));
  blamka2(c0, d0, c1, d1);
  b0 = rotr63(veorq_u64(b0, c0)), b1 = rotr63(veorq_u64(b1, c1));
}

// P on eight registers y[i] = (v2i, v2i+1): the columns of the 4x4 word matrix, then its
// diagonals, lined up as columns by moving words between neighbouring registers.
inline void permute(V* y) {
  gb2(y[0], y[2], y[4], y[6], y[1], y[3], y[5], y[7]);
  V b1 = pick(y[2], y[3]);  // (v5, v6)
  V b2 = pick(y[3], y[2]);  // (v7, v4)
  V d1 = pick(y[7], y[6]);  // (v15, v12)
  V d2 = pick(y[6], y[7]);  // (v13, v14)
  gb2(y[0], b1, y[5], d1, y[1], b2, y[4], d2);
  y[2] = pick(b2, b1);
  y[3] = pick(b1, b2);
  y[6] = pick(d1, d2);
  y[7] = pick(d2, d1);
}

inline V load(const std::uint64_t* p) {
  return vld1q_u64(p);
}
inline void store(std::uint64_t* p, V x) {
  vst1q_u64(p, x);
}

}  // namespace

void fillBlockNeon64(const Block& prev, const Block& ref, Block& next, bool withXor,
                     NextReference* following) {
  Block r;  // R = prev xor ref, then R after the row permutations
  Block q;  // what the permuted R is xor-ed with: R, and the old block under 0x13
  // Rows j and j + 1: register i of row j is words 16j + 2i, + 1.
  for (int j = 0; j < 8; j += 2) {
    V y[2][8];
    for (int h = 0; h < 2; ++h) {
      for (int i = 0; i < 8; ++i) {
        const std::size_t w = 16 * (j + h) + 2 * i;
        y[h][i] = veorq_u64(load(prev.v + w), load(ref.v + w));
        store(q.v + w, withXor ? veorq_u64(y[h][i], load(next.v + w)) : y[h][i]);
      }
    }
    permute(y[0]);
    permute(y[1]);
    for (int h = 0; h < 2; ++h) {
      for (int i = 0; i < 8; ++i) store(r.v + 16 * (j + h) + 2 * i, y[h][i]);
    }
  }
  // Columns 2k and 2k + 1: register i of column c is words 16i + 2c, + 1, so the two columns'
  // registers lie side by side.
  for (int k = 0; k < 4; ++k) {
    V y[2][8];
    for (int i = 0; i < 8; ++i) {
      y[0][i] = load(r.v + 16 * i + 4 * k);
      y[1][i] = load(r.v + 16 * i + 4 * k + 2);
    }
    permute(y[0]);
    permute(y[1]);
    for (int i = 0; i < 8; ++i) {
      for (int h = 0; h < 2; ++h) {
        const std::size_t w = 16 * i + 4 * k + 2 * h;
        store(next.v + w, veorq_u64(y[h][i], load(q.v + w)));
      }
    }
    // Word 0 is final after the first two columns: the next reference starts on its way
    // while the other six are computed.
    if (k == 0 && following != nullptr) {
      following->located = fetchReference(*following->segment, following->index, next.v[0]);
    }
  }
}

}  // namespace argonite

#endif
