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

// Row pair p (rows 2p, 2p + 1) from R = prev xor ref, which also goes to `next` (xor-ed with
// the old block under 0x13): the column phase takes it back from there, so that the final
// xor needs one load.
template <bool withXor>
[[gnu::always_inline]] inline void loadRowPair(const Block& prev, const Block& ref, Block& next,
                                               int p, V (&y)[8]) {
  for (int m = 0; m < 4; ++m) {
    const std::size_t w0 = 32 * p + 4 * m, w1 = w0 + 16;
    const V r0 = _mm256_xor_si256(load(prev.v + w0), load(ref.v + w0));
    const V r1 = _mm256_xor_si256(load(prev.v + w1), load(ref.v + w1));
    if constexpr (withXor) {
      store(next.v + w0, _mm256_xor_si256(r0, load(next.v + w0)));
      store(next.v + w1, _mm256_xor_si256(r1, load(next.v + w1)));
    } else {
      store(next.v + w0, r0);
      store(next.v + w1, r1);
    }
    y[2 * m] = _mm256_permute2x128_si256(r0, r1, 0x20);
    y[2 * m + 1] = _mm256_permute2x128_si256(r0, r1, 0x31);
  }
}

// The row phase's output: row pair p, register i (pair i of rows 2p and 2p + 1) at words
// 32p + 4i, so M[r][c] is at words 32 (r / 2) + 4c + 2 (r % 2).
[[gnu::always_inline]] inline void storeRowPair(Block& rows, int p, const V (&y)[8]) {
  for (int i = 0; i < 8; ++i) store(rows.v + 32 * p + 4 * i, y[i]);
}

// Column pair k (columns 2k, 2k + 1): register i is row i's M[i][2k], M[i][2k + 1], i.e.
// words 16i + 4k .. 16i + 4k + 3 of the block.
[[gnu::always_inline]] inline void loadColumnPair(const Block& rows, int k, V (&y)[8]) {
  for (int i = 0; i < 8; ++i) {
    const std::uint64_t* const at = rows.v + 32 * (i / 2) + 2 * (i % 2) + 8 * k;
    y[i] = _mm256_blend_epi32(half(at), half(at + 4), 0xF0);
  }
}
[[gnu::always_inline]] inline void finishColumnPair(Block& next, int k, const V (&y)[8]) {
  for (int i = 0; i < 8; ++i) {
    const std::size_t w = 16 * i + 4 * k;
    store(next.v + w, _mm256_xor_si256(y[i], load(next.v + w)));
  }
}

// Two pairs of rows (or columns) at a time, and the halves of two such permutations staggered:
// the second's first half runs while the first's diagonals wait on its columns.
template <bool withXor>
void fill(const Block& prev, const Block& ref, Block& next, NextReference* following) {
  alignas(64) Block rows;
  V y[4][8];
  V diagonals[2][2][4];
  loadRowPair<withXor>(prev, ref, next, 0, y[0]);
  loadRowPair<withXor>(prev, ref, next, 1, y[1]);
  Round::permuteColumns<2>({y[0], y[1]}, diagonals[0]);
  loadRowPair<withXor>(prev, ref, next, 2, y[2]);
  loadRowPair<withXor>(prev, ref, next, 3, y[3]);
  Round::permuteColumns<2>({y[2], y[3]}, diagonals[1]);
  Round::permuteDiagonals<2>({y[0], y[1]}, diagonals[0]);
  storeRowPair(rows, 0, y[0]);
  storeRowPair(rows, 1, y[1]);
  Round::permuteDiagonals<2>({y[2], y[3]}, diagonals[1]);
  storeRowPair(rows, 2, y[2]);
  storeRowPair(rows, 3, y[3]);

  loadColumnPair(rows, 0, y[0]);
  loadColumnPair(rows, 1, y[1]);
  Round::permuteColumns<2>({y[0], y[1]}, diagonals[0]);
  loadColumnPair(rows, 2, y[2]);
  loadColumnPair(rows, 3, y[3]);
  Round::permuteColumns<2>({y[2], y[3]}, diagonals[1]);
  Round::permuteDiagonals<2>({y[0], y[1]}, diagonals[0]);
  finishColumnPair(next, 0, y[0]);
  finishColumnPair(next, 1, y[1]);
  // Word 0 is final: the next reference starts on its way while columns 4 to 7 are computed.
  if (following != nullptr) {
    following->located = fetchReference(*following->segment, following->index, next.v[0]);
  }
  Round::permuteDiagonals<2>({y[2], y[3]}, diagonals[1]);
  finishColumnPair(next, 2, y[2]);
  finishColumnPair(next, 3, y[3]);
}

}  // namespace

void fillBlockAvx2(const Block& prev, const Block& ref, Block& next, bool withXor,
                   NextReference* following) {
  if (withXor) {
    fill<true>(prev, ref, next, following);
  } else {
    fill<false>(prev, ref, next, following);
  }
}

}  // namespace argonite

#endif
