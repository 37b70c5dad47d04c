// The Argon2 round on SIMD vectors, shared by the x86 and WebAssembly kernels.
#pragma once

// The permutation P of RFC 9106 on eight vectors y[i] that each hold the word pair
// (v2i, v2i+1) of one or more rows or columns, written once for all these kernels. `Ops` gives
// the vector type and its operations; every kernel file includes this under its own compiler
// flags and with its own `Ops`, so each instruction set gets its own copy.

#include <cstddef>

#include "argon2/block.h"

namespace argonite::simd {

template <class Ops>
struct Round {
  using V = typename Ops::V;

  // G with BlaMka's multiplication, on four vectors at once.
  static inline void gb(V& a, V& b, V& c, V& d) {
    a = Ops::blamka(a, b);
    d = Ops::rotr32(Ops::bitXor(d, a));
    c = Ops::blamka(c, d);
    b = Ops::rotr24(Ops::bitXor(b, c));
    a = Ops::blamka(a, b);
    d = Ops::rotr16(Ops::bitXor(d, a));
    c = Ops::blamka(c, d);
    b = Ops::rotr63(Ops::bitXor(b, c));
  }

  // First the columns of the 4x4 word matrix, then its diagonals; pick(x, y) is
  // [x.hi, y.lo] within each 128-bit lane.
  static inline void permute(V* y) {
    gb(y[0], y[2], y[4], y[6]);
    gb(y[1], y[3], y[5], y[7]);
    V b1 = Ops::pick(y[2], y[3]);  // (v5, v6)
    V b2 = Ops::pick(y[3], y[2]);  // (v7, v4)
    V d1 = Ops::pick(y[7], y[6]);  // (v15, v12)
    V d2 = Ops::pick(y[6], y[7]);  // (v13, v14)
    gb(y[0], b1, y[5], d1);
    gb(y[1], b2, y[4], d2);
    y[2] = Ops::pick(b2, b1);
    y[3] = Ops::pick(b1, b2);
    y[6] = Ops::pick(d1, d2);
    y[7] = Ops::pick(d2, d1);
  }

  // G on several independent quadruples, each step on all of them before the next: one
  // chain's latency is spent on the others' work, which a kernel with few registers would
  // otherwise leave to the out-of-order window.
  template <std::size_t N>
  [[gnu::always_inline]] static inline void gbs(V* const (&q)[N][4]) {
    for (const auto& x : q) *x[0] = Ops::blamka(*x[0], *x[1]);
    for (const auto& x : q) *x[3] = Ops::rotr32(Ops::bitXor(*x[3], *x[0]));
    for (const auto& x : q) *x[2] = Ops::blamka(*x[2], *x[3]);
    for (const auto& x : q) *x[1] = Ops::rotr24(Ops::bitXor(*x[1], *x[2]));
    for (const auto& x : q) *x[0] = Ops::blamka(*x[0], *x[1]);
    for (const auto& x : q) *x[3] = Ops::rotr16(Ops::bitXor(*x[3], *x[0]));
    for (const auto& x : q) *x[2] = Ops::blamka(*x[2], *x[3]);
    for (const auto& x : q) *x[1] = Ops::rotr63(Ops::bitXor(*x[1], *x[2]));
  }

  // permute() on each of N independent sets of eight vectors, their 2N G chains side by side,
  // in two halves that a kernel may call apart to put other work between them: the columns of
  // the 4x4 word matrices, which leaves their diagonals in `diagonals`, and then the diagonals.
  template <std::size_t N>
  [[gnu::always_inline]] static inline void permuteColumns(V* const (&sets)[N],
                                                           V (&diagonals)[N][4]) {
    V* q[2 * N][4];
    for (std::size_t s = 0; s < N; ++s) {
      V* const y = sets[s];
      for (std::size_t h = 0; h < 2; ++h) {
        q[2 * s + h][0] = &y[h];
        q[2 * s + h][1] = &y[2 + h];
        q[2 * s + h][2] = &y[4 + h];
        q[2 * s + h][3] = &y[6 + h];
      }
    }
    gbs<2 * N>(q);
    for (std::size_t s = 0; s < N; ++s) {
      V* const y = sets[s];
      diagonals[s][0] = Ops::pick(y[2], y[3]);  // (v5, v6)
      diagonals[s][1] = Ops::pick(y[3], y[2]);  // (v7, v4)
      diagonals[s][2] = Ops::pick(y[7], y[6]);  // (v15, v12)
      diagonals[s][3] = Ops::pick(y[6], y[7]);  // (v13, v14)
    }
  }
  template <std::size_t N>
  [[gnu::always_inline]] static inline void permuteDiagonals(V* const (&sets)[N],
                                                             V (&diagonals)[N][4]) {
    V* q[2 * N][4];
    for (std::size_t s = 0; s < N; ++s) {
      V* const y = sets[s];
      V* const d = diagonals[s];
      q[2 * s][0] = &y[0];
      q[2 * s][1] = &d[0];
      q[2 * s][2] = &y[5];
      q[2 * s][3] = &d[2];
      q[2 * s + 1][0] = &y[1];
      q[2 * s + 1][1] = &d[1];
      q[2 * s + 1][2] = &y[4];
      q[2 * s + 1][3] = &d[3];
    }
    gbs<2 * N>(q);
    for (std::size_t s = 0; s < N; ++s) {
      V* const y = sets[s];
      const V* const d = diagonals[s];
      y[2] = Ops::pick(d[1], d[0]);
      y[3] = Ops::pick(d[0], d[1]);
      y[6] = Ops::pick(d[2], d[3]);
      y[7] = Ops::pick(d[3], d[2]);
    }
  }
  template <std::size_t N>
  [[gnu::always_inline]] static inline void permuteMany(V* const (&sets)[N]) {
    V diagonals[N][4];
    permuteColumns<N>(sets, diagonals);
    permuteDiagonals<N>(sets, diagonals);
  }
};

// G on a whole block for kernels whose vector holds one word pair: both a row's and a
// column's pairs are contiguous, so they load directly. `Ops` adds load and store.
template <class Ops>
inline void fillBlockByPairs(const Block& prev, const Block& ref, Block& next, bool withXor) {
  using V = typename Ops::V;
  Block r;  // R = prev xor ref, then R after the row permutations
  for (std::size_t k = 0; k < kBlockWords; k += 2) {
    Ops::store(r.v + k, Ops::bitXor(Ops::load(prev.v + k), Ops::load(ref.v + k)));
  }
  for (int row = 0; row < 8; ++row) {  // register i of a row: words 16 row + 2i, + 1
    V y[8];
    for (int i = 0; i < 8; ++i) y[i] = Ops::load(r.v + 16 * row + 2 * i);
    Round<Ops>::permute(y);
    for (int i = 0; i < 8; ++i) Ops::store(r.v + 16 * row + 2 * i, y[i]);
  }
  for (int col = 0; col < 8; ++col) {  // register i of a column: words 16i + 2 col, + 1
    V y[8];
    for (int i = 0; i < 8; ++i) y[i] = Ops::load(r.v + 16 * i + 2 * col);
    Round<Ops>::permute(y);
    for (int i = 0; i < 8; ++i) {
      const std::size_t w = 16 * i + 2 * col;
      V out = Ops::bitXor(y[i], Ops::bitXor(Ops::load(prev.v + w), Ops::load(ref.v + w)));
      if (withXor) out = Ops::bitXor(out, Ops::load(next.v + w));
      Ops::store(next.v + w, out);
    }
  }
}

}  // namespace argonite::simd
