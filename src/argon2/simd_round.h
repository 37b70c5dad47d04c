// The Argon2 round on SIMD vectors, shared by the x86 and WebAssembly kernels.
#pragma once

// The permutation P of RFC 9106 on eight vectors y[i] that each hold the word pair
// (v2i, v2i+1) of one or more rows or columns, written once for all these kernels. `Ops` gives
// the vector type and its operations; every kernel file includes this under its own compiler
// flags and with its own `Ops`, so each instruction set gets its own copy.

#include <cstddef>

#include "blocks/block.h"

namespace argonite::simd {

template <class Ops>
struct Round {
  using V = typename Ops::V;

  // G with BlaMka's multiplication on the quadruples q[k] = (a, b, c, d), independent of each
  // other: each step on all of them before the next, so that one G's latency is spent on the
  // others' work rather than left to the out-of-order window.
  template <std::size_t N>
  [[gnu::always_inline]] static inline void gbs(V* const (&q)[N][4]) {
    blamkas<N, 0, 1>(q);
    for (const auto& x : q) *x[3] = Ops::rotr32(Ops::bitXor(*x[3], *x[0]));
    blamkas<N, 2, 3>(q);
    for (const auto& x : q) *x[1] = Ops::rotr24(Ops::bitXor(*x[1], *x[2]));
    blamkas<N, 0, 1>(q);
    for (const auto& x : q) *x[3] = Ops::rotr16(Ops::bitXor(*x[3], *x[0]));
    blamkas<N, 2, 3>(q);
    for (const auto& x : q) *x[1] = Ops::rotr63(Ops::bitXor(*x[1], *x[2]));
  }

  // x[a] = BlaMka(x[a], x[b]) on every quadruple; two at once where `Ops` has blamka2.
  template <std::size_t N, int a, int b>
  [[gnu::always_inline]] static inline void blamkas(V* const (&q)[N][4]) {
    if constexpr (N == 2 && requires(V v) { Ops::blamka2(v, v, v, v); }) {
      Ops::blamka2(*q[0][a], *q[0][b], *q[1][a], *q[1][b]);
    } else {
      for (const auto& x : q) *x[a] = Ops::blamka(*x[a], *x[b]);
    }
  }

  // P in two halves, which a kernel may call apart to put independent work between them:
  // first the columns of the 4x4 word matrix, leaving its diagonals in `diagonals`, then the
  // diagonals. pick(x, y) is [x.hi, y.lo] within each 128-bit lane.
  [[gnu::always_inline]] static inline void permuteColumns(V* y, V (&diagonals)[4]) {
    gbs<2>({{&y[0], &y[2], &y[4], &y[6]}, {&y[1], &y[3], &y[5], &y[7]}});
    diagonals[0] = Ops::pick(y[2], y[3]);  // (v5, v6)
    diagonals[1] = Ops::pick(y[3], y[2]);  // (v7, v4)
    diagonals[2] = Ops::pick(y[7], y[6]);  // (v15, v12)
    diagonals[3] = Ops::pick(y[6], y[7]);  // (v13, v14)
  }
  [[gnu::always_inline]] static inline void permuteDiagonals(V* y, V (&diagonals)[4]) {
    V* const d = diagonals;
    gbs<2>({{&y[0], &d[0], &y[5], &d[2]}, {&y[1], &d[1], &y[4], &d[3]}});
    y[2] = Ops::pick(d[1], d[0]);
    y[3] = Ops::pick(d[0], d[1]);
    y[6] = Ops::pick(d[2], d[3]);
    y[7] = Ops::pick(d[3], d[2]);
  }
  [[gnu::always_inline]] static inline void permute(V* y) {
    V diagonals[4];
    permuteColumns(y, diagonals);
    permuteDiagonals(y, diagonals);
  }
};

// G on a whole block for kernels whose vector holds one word pair: both a row's and a
// column's pairs are contiguous, so they load directly. `Ops` adds load and store. kAtOnce
// rows (then columns) are in flight together, 1 or 2.
template <class Ops, int kAtOnce = 2>
inline void fillBlockByPairs(const Block& prev, const Block& ref, Block& next, bool withXor) {
  using V = typename Ops::V;
  Block r;  // R = prev xor ref, then R after the row permutations
  for (std::size_t k = 0; k < kBlockWords; k += 2) {
    Ops::store(r.v + k, Ops::bitXor(Ops::load(prev.v + k), Ops::load(ref.v + k)));
  }
  // With two rows (then two columns) at a time, the second's columns run while the first's
  // diagonals wait on the first's.
  for (int row = 0; row < 8; row += kAtOnce) {  // register i of a row: words 16 row + 2i, + 1
    V y[kAtOnce][8], diagonals[kAtOnce][4];
    for (int s = 0; s < kAtOnce; ++s) {
      for (int i = 0; i < 8; ++i) y[s][i] = Ops::load(r.v + 16 * (row + s) + 2 * i);
      Round<Ops>::permuteColumns(y[s], diagonals[s]);
    }
    for (int s = 0; s < kAtOnce; ++s) {
      Round<Ops>::permuteDiagonals(y[s], diagonals[s]);
      for (int i = 0; i < 8; ++i) Ops::store(r.v + 16 * (row + s) + 2 * i, y[s][i]);
    }
  }
  for (int col = 0; col < 8; col += kAtOnce) {  // register i of a column: words 16i + 2 col, + 1
    V y[kAtOnce][8], diagonals[kAtOnce][4];
    for (int s = 0; s < kAtOnce; ++s) {
      for (int i = 0; i < 8; ++i) y[s][i] = Ops::load(r.v + 16 * i + 2 * (col + s));
      Round<Ops>::permuteColumns(y[s], diagonals[s]);
    }
    for (int s = 0; s < kAtOnce; ++s) {
      Round<Ops>::permuteDiagonals(y[s], diagonals[s]);
      for (int i = 0; i < 8; ++i) {
        const std::size_t w = 16 * i + 2 * (col + s);
        V out = Ops::bitXor(y[s][i], Ops::bitXor(Ops::load(prev.v + w), Ops::load(ref.v + w)));
        if (withXor) out = Ops::bitXor(out, Ops::load(next.v + w));
        Ops::store(next.v + w, out);
      }
    }
  }
}

}  // namespace argonite::simd
