// AVX-512F block kernel. The whole block stays in sixteen 512-bit registers, each holding
// four 128-bit pairs (v2i, v2i+1): of four rows during the row phase, of four columns during
// the column phase. A 4x4 transpose of 128-bit lanes switches between the two layouts, so
// there is no store and reload between the phases; rotations are single vprorq instructions.
#include "argon2/fill_block.h"

#if defined(__x86_64__) || defined(__i386__)

// GCC 12's AVX-512 intrinsics start from _mm512_undefined_*() and trip -Wuninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "argon2/simd_round.h"

namespace argonite {
namespace {

struct Ops {
  using V = __m512i;

  static V blamka(V a, V b) {
    const V product = _mm512_mul_epu32(a, b);  // lo32(a) * lo32(b)
    return _mm512_add_epi64(_mm512_add_epi64(a, b), _mm512_add_epi64(product, product));
  }
  static V bitXor(V a, V b) { return _mm512_xor_si512(a, b); }
  static V rotr32(V x) { return _mm512_ror_epi64(x, 32); }
  static V rotr24(V x) { return _mm512_ror_epi64(x, 24); }
  static V rotr16(V x) { return _mm512_ror_epi64(x, 16); }
  static V rotr63(V x) { return _mm512_ror_epi64(x, 63); }
  // vshufpd: the low word from x's high one, the high word from y's low one, per 128-bit lane.
  static V pick(V x, V y) {
    return _mm512_castpd_si512(
        _mm512_shuffle_pd(_mm512_castsi512_pd(x), _mm512_castsi512_pd(y), 0x55));
  }
};

using V = Ops::V;
using Round = simd::Round<Ops>;

// Transposes the 4x4 matrix of 128-bit lanes held in a, b, c, d (a register is a matrix row).
inline void transpose(V& a, V& b, V& c, V& d) {
  const V t0 = _mm512_shuffle_i64x2(a, b, 0x44);  // a0 a1 b0 b1
  const V t1 = _mm512_shuffle_i64x2(a, b, 0xEE);  // a2 a3 b2 b3
  const V t2 = _mm512_shuffle_i64x2(c, d, 0x44);  // c0 c1 d0 d1
  const V t3 = _mm512_shuffle_i64x2(c, d, 0xEE);  // c2 c3 d2 d3
  a = _mm512_shuffle_i64x2(t0, t2, 0x88);         // a0 b0 c0 d0
  b = _mm512_shuffle_i64x2(t0, t2, 0xDD);         // a1 b1 c1 d1
  c = _mm512_shuffle_i64x2(t1, t3, 0x88);         // a2 b2 c2 d2
  d = _mm512_shuffle_i64x2(t1, t3, 0xDD);         // a3 b3 c3 d3
}

// Column layout col[h][i]: words 16i + 8h .. 16i + 8h + 7, i.e. register i of columns
// 4h .. 4h + 3. Row layout row[s][i]: register i of rows 4s .. 4s + 3. Each (s, h) block of
// four registers is a transpose of the other; the map is its own inverse.
inline void switchLayout(V (&from)[2][8], V (&to)[2][8]) {
  for (int s = 0; s < 2; ++s) {
    for (int h = 0; h < 2; ++h) {
      V a = from[h][4 * s], b = from[h][4 * s + 1], c = from[h][4 * s + 2], d = from[h][4 * s + 3];
      transpose(a, b, c, d);
      to[s][4 * h] = a;
      to[s][4 * h + 1] = b;
      to[s][4 * h + 2] = c;
      to[s][4 * h + 3] = d;
    }
  }
}

// P on both sets, the second's columns while the first's diagonals wait on the first's.
inline void permuteBoth(V (&sets)[2][8]) {
  V diagonals[2][4];
  Round::permuteColumns(sets[0], diagonals[0]);
  Round::permuteColumns(sets[1], diagonals[1]);
  Round::permuteDiagonals(sets[0], diagonals[0]);
  Round::permuteDiagonals(sets[1], diagonals[1]);
}

inline V load(const std::uint64_t* p) {
  return _mm512_load_si512(p);
}

}  // namespace

void fillBlockAvx512(const Block& prev, const Block& ref, Block& next, bool withXor,
                     NextReference* following) {
  V col[2][8];
  V row[2][8];
  for (int i = 0; i < 8; ++i) {
    for (int h = 0; h < 2; ++h) {
      const std::size_t w = 16 * i + 8 * h;
      col[h][i] = _mm512_xor_si512(load(prev.v + w), load(ref.v + w));
    }
  }
  switchLayout(col, row);
  permuteBoth(row);
  switchLayout(row, col);
  V diagonals[2][4];
  Round::permuteColumns(col[0], diagonals[0]);
  Round::permuteColumns(col[1], diagonals[1]);
  Round::permuteDiagonals(col[0], diagonals[0]);
  if (following != nullptr) {
    // Word 0 is final once columns 0 to 3 are: the next reference starts on its way while
    // columns 4 to 7 are computed.
    alignas(64) std::uint64_t words[8];
    _mm512_store_si512(words, col[0][0]);
    std::uint64_t word = words[0] ^ prev.v[0] ^ ref.v[0];
    if (withXor) word ^= next.v[0];
    following->located = fetchReference(*following->segment, following->index, word);
  }
  Round::permuteDiagonals(col[1], diagonals[1]);
  // next = R xor P(R), and xor-ed into the old block under 0x13; R is reloaded, not kept.
  for (int i = 0; i < 8; ++i) {
    for (int h = 0; h < 2; ++h) {
      const std::size_t w = 16 * i + 8 * h;
      V out = _mm512_xor_si512(col[h][i], _mm512_xor_si512(load(prev.v + w), load(ref.v + w)));
      if (withXor) out = _mm512_xor_si512(out, load(next.v + w));
      _mm512_store_si512(next.v + w, out);
    }
  }
}

}  // namespace argonite

#endif
