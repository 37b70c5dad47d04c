// AVX2 block kernel. Each 256-bit register holds two 128-bit "pairs" (v2i, v2i+1) of two
// different rows or columns, so one P over eight registers permutes two rows (or columns) at
// once and every shuffle within it stays inside a 128-bit lane. The four such P of a phase run
// interleaved: one G chain alone leaves the vector units idle while it waits on its multiplies.
//
// Seen as an 8x8 matrix of pairs M[row][pair], a block in memory holds M[r][2m], M[r][2m+1]
// in each 256-bit word: the column phase's layout, so that phase loads and stores directly.
// The row phase wants M[r][i], M[r+1][i] in a register; one 128-bit lane swap of two loaded
// registers gives that, and another takes its output back to the column layout.
#include "argon2/fill_block.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <type_traits>
#include <utility>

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

// Row pair p (rows 2p, 2p + 1) of R = prev xor ref. R also goes to `next` (xor-ed with the
// old block under 0x13), where the column phase's final xor takes it back with one load.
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

// Column pair k (columns 2k, 2k + 1) from the row phase's output: register i is row i's
// M[i][2k], M[i][2k + 1], i.e. words 16i + 4k .. 16i + 4k + 3 of the block, and row pair p
// held M[2p][2k], M[2p + 1][2k] in its register 2k, M[2p][2k + 1], M[2p + 1][2k + 1] in 2k + 1.
[[gnu::always_inline]] inline void loadColumnPair(const V (&rows)[4][8], int k, V (&y)[8]) {
  for (int p = 0; p < 4; ++p) {
    y[2 * p] = _mm256_permute2x128_si256(rows[p][2 * k], rows[p][2 * k + 1], 0x20);
    y[2 * p + 1] = _mm256_permute2x128_si256(rows[p][2 * k], rows[p][2 * k + 1], 0x31);
  }
}
[[gnu::always_inline]] inline void finishColumnPair(Block& next, int k, const V (&y)[8]) {
  for (int i = 0; i < 8; ++i) {
    const std::size_t w = 16 * i + 4 * k;
    store(next.v + w, _mm256_xor_si256(y[i], load(next.v + w)));
  }
}

// f(0) .. f(3), unrolled: the sets are indexed by constants, so they stay in registers.
template <class F>
[[gnu::always_inline]] inline void forEachSet(F f) {
  f(std::integral_constant<int, 0>{});
  f(std::integral_constant<int, 1>{});
  f(std::integral_constant<int, 2>{});
  f(std::integral_constant<int, 3>{});
}

// One phase on four sets of eight registers: load(p) fills y[p], done(p) takes it back. All
// columns first, then all diagonals: while one set's diagonals wait on its columns, the other
// sets' columns keep the units busy.
template <class Load, class Done>
[[gnu::always_inline]] inline void phase(V (&y)[4][8], Load load, Done done) {
  V diagonals[4][4];
  forEachSet([&](auto p) __attribute__((always_inline)) {
    load(p);
    Round::permuteColumns(y[p], diagonals[p]);
  });
  forEachSet([&](auto p) __attribute__((always_inline)) {
    Round::permuteDiagonals(y[p], diagonals[p]);
    done(p);
  });
}

template <bool withXor>
void fill(const Block& prev, const Block& ref, Block& next, NextReference* following) {
  V rows[4][8];
  phase(
      rows,
      [&](int p) __attribute__((always_inline)) {
        loadRowPair<withXor>(prev, ref, next, p, rows[p]);
      },
      [](int) {});
  V columns[4][8];
  phase(
      columns, [&](int k) __attribute__((always_inline)) { loadColumnPair(rows, k, columns[k]); },
      [&](int k) __attribute__((always_inline)) {
        finishColumnPair(next, k, columns[k]);
        // Word 0 is final with the first two columns: the next reference starts on its way
        // while the other six are finished.
        if (k == 0 && following != nullptr) {
          following->located = fetchReference(*following->segment, following->index, next.v[0]);
        }
      });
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
