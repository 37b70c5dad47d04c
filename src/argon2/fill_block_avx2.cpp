// AVX2 block kernel. Each 256-bit register holds two 128-bit "pairs" (v2i, v2i+1) of two
// different rows or columns, so one P over eight registers permutes two rows (or columns) at
// once and every shuffle within it stays inside a 128-bit lane. Two such P run side by side,
// which keeps the vector units busy while each G chain waits on its multiplies.
//
// The block as an 8x8 matrix of pairs M[row][pair]: in memory a 256-bit word holds
// M[r][2m], M[r][2m+1], which is the column phase's layout. The row phase wants M[r][i],
// M[r+1][i] instead; it gets it from one 128-bit lane swap of two loaded registers, and
// writes it out as it is, to a scratch block that the column phase reads back by halves.
#include "argon2/fill_block.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "argon2/simd_round.h"

namespace argonite {
namespace {

struct Ops {
  using V = __m256i;

  static V blamka(V a, V b) {
    const V product = _mm256_mul_epu32(a, b);  // lo32(a) * lo32(b)
    return _mm256_add_epi64(_mm256_add_epi64(a, b), _mm256_add_epi64(product, product));
  }
  static V bitXor(V a, V b) { return _mm256_xor_si256(a, b); }
  static V rotr32(V x) { return _mm256_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)); }
  static V rotr24(V x) {
    const V bytes = _mm256_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10, 3, 4, 5,
                                     6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10);
    return _mm256_shuffle_epi8(x, bytes);
  }
  static V rotr16(V x) {
    const V bytes = _mm256_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9, 2, 3, 4,
                                     5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9);
    return _mm256_shuffle_epi8(x, bytes);
  }
  static V rotr63(V x) {
    return _mm256_xor_si256(_mm256_add_epi64(x, x), _mm256_srli_epi64(x, 63));
  }
  static V pick(V x, V y) { return _mm256_alignr_epi8(y, x, 8); }  // within each 128-bit lane
};

using V = Ops::V;
using Round = simd::Round<Ops>;

inline V load(const std::uint64_t* p) {
  return _mm256_load_si256(reinterpret_cast<const V*>(p));
}
inline void store(std::uint64_t* p, V x) {
  _mm256_store_si256(reinterpret_cast<V*>(p), x);
}
// The pair at p in both lanes.
inline V half(const std::uint64_t* p) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(p)));
}

}  // namespace

void fillBlockAvx2(const Block& prev, const Block& ref, Block& next, bool withXor,
                   NextReference* following) {
  // Row pair p, register i (pair i of rows 2p and 2p + 1) at words 32p + 4i: M[r][c] is at
  // words 32 (r / 2) + 4c + 2 (r % 2).
  alignas(64) Block rows;
  // Rows 4g .. 4g + 3. R = prev xor ref goes to `next` (xor-ed with the old block under 0x13),
  // where the column phase takes it back; the final xor then needs one load.
  for (int g = 0; g < 2; ++g) {
    V y[16];
    for (int s = 0; s < 2; ++s) {
      const int row = 4 * g + 2 * s;
      for (int m = 0; m < 4; ++m) {
        const std::size_t w0 = 16 * row + 4 * m, w1 = w0 + 16;
        const V r0 = _mm256_xor_si256(load(prev.v + w0), load(ref.v + w0));
        const V r1 = _mm256_xor_si256(load(prev.v + w1), load(ref.v + w1));
        store(next.v + w0, withXor ? _mm256_xor_si256(r0, load(next.v + w0)) : r0);
        store(next.v + w1, withXor ? _mm256_xor_si256(r1, load(next.v + w1)) : r1);
        y[8 * s + 2 * m] = _mm256_permute2x128_si256(r0, r1, 0x20);
        y[8 * s + 2 * m + 1] = _mm256_permute2x128_si256(r0, r1, 0x31);
      }
    }
    Round::permute2(y, y + 8);
    for (int i = 0; i < 16; ++i) store(rows.v + 64 * g + 4 * i, y[i]);
  }
  // Columns 4h .. 4h + 3, as pairs (2k, 2k + 1): register i of both is row i's M[i][2k],
  // M[i][2k + 1], i.e. words 16i + 4k .. 16i + 4k + 3 of the block.
  for (int h = 0; h < 2; ++h) {
    V y[16];
    for (int t = 0; t < 2; ++t) {
      const int k = 2 * h + t;
      for (int i = 0; i < 8; ++i) {
        const std::uint64_t* const at = rows.v + 32 * (i / 2) + 2 * (i % 2);
        y[8 * t + i] = _mm256_blend_epi32(half(at + 8 * k), half(at + 8 * k + 4), 0xF0);
      }
    }
    Round::permute2(y, y + 8);
    for (int t = 0; t < 2; ++t) {
      for (int i = 0; i < 8; ++i) {
        const std::size_t w = 16 * i + 4 * (2 * h + t);
        store(next.v + w, _mm256_xor_si256(y[8 * t + i], load(next.v + w)));
      }
    }
    // Word 0 is final after the first four columns: the next reference starts on its way
    // while the other four are computed.
    if (h == 0 && following != nullptr) {
      following->located = fetchReference(*following->segment, following->index, next.v[0]);
    }
  }
}

}  // namespace argonite

#endif
