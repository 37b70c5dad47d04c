// AArch64 block kernel. Advanced SIMD is part of the base architecture, so this file needs no
// flags of its own and dispatch needs no CPU test. Each 128-bit register holds one pair
// (v2i, v2i+1) of a row or column, as in the SSSE3 kernel, and two rows or columns are
// permuted side by side: 32 registers hold both and the constants, so nothing spills.
#include "argon2/fill_block.h"

#if defined(__aarch64__)

#include <arm_neon.h>

#include "argon2/simd_round.h"

namespace argonite {
namespace {

struct Ops {
  using V = uint64x2_t;

  // a + b + 2 * lo32(a) * lo32(b): the product accumulated twice, five instructions.
  static V blamka(V a, V b) {
    const uint32x2_t x = vmovn_u64(a), y = vmovn_u64(b);
    return vmlal_u32(vmlal_u32(vaddq_u64(a, b), x, y), x, y);
  }
  static V bitXor(V a, V b) { return veorq_u64(a, b); }
  static V rotr32(V x) { return vreinterpretq_u64_u32(vrev64q_u32(vreinterpretq_u32_u64(x))); }
  // Rotations by whole bytes are one table lookup each.
  static V rotr24(V x) {
    constexpr uint8x16_t kBytes = {3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10};
    return vreinterpretq_u64_u8(vqtbl1q_u8(vreinterpretq_u8_u64(x), kBytes));
  }
  static V rotr16(V x) {
    constexpr uint8x16_t kBytes = {2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9};
    return vreinterpretq_u64_u8(vqtbl1q_u8(vreinterpretq_u8_u64(x), kBytes));
  }
  static V rotr63(V x) { return vsriq_n_u64(vaddq_u64(x, x), x, 63); }
  static V pick(V x, V y) { return vextq_u64(x, y, 1); }  // [x.hi, y.lo]
};

using V = Ops::V;
using Round = simd::Round<Ops>;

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
    Round::permute(y[0]);
    Round::permute(y[1]);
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
    Round::permute(y[0]);
    Round::permute(y[1]);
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
