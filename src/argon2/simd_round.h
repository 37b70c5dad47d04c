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
  static inline void gbs(V* const (&q)[N][4]) {
    for (const auto& x : q) *x[0] = Ops::blamka(*x[0], *x[1]);
    for (const auto& x : q) *x[3] = Ops::rotr32(Ops::bitXor(*x[3], *x[0]));
    for (const auto& x : q) *x[2] = Ops::blamka(*x[2], *x[3]);
    for (const auto& x : q) *x[1] = Ops::rotr24(Ops::bitXor(*x[1], *x[2]));
    for (const auto& x : q) *x[0] = Ops::blamka(*x[0], *x[1]);
    for (const auto& x : q) *x[3] = Ops::rotr16(Ops::bitXor(*x[3], *x[0]));
    for (const auto& x : q) *x[2] = Ops::blamka(*x[2], *x[3]);
    for (const auto& x : q) *x[1] = Ops::rotr63(Ops::bitXor(*x[1], *x[2]));
  }

  // permute(y) and permute(z) at once, their eight G chains side by side.
  static inline void permute2(V* y, V* z) {
    gbs<4>({{&y[0], &y[2], &y[4], &y[6]},
            {&y[1], &y[3], &y[5], &y[7]},
            {&z[0], &z[2], &z[4], &z[6]},
            {&z[1], &z[3], &z[5], &z[7]}});
    V* const sets[2] = {y, z};
    V b1[2], b2[2], d1[2], d2[2];
    for (int s = 0; s < 2; ++s) {
      V* const w = sets[s];
      b1[s] = Ops::pick(w[2], w[3]);  // (v5, v6)
      b2[s] = Ops::pick(w[3], w[2]);  // (v7, v4)
      d1[s] = Ops::pick(w[7], w[6]);  // (v15, v12)
      d2[s] = Ops::pick(w[6], w[7]);  // (v13, v14)
    }
    gbs<4>({{&y[0], &b1[0], &y[5], &d1[0]},
            {&y[1], &b2[0], &y[4], &d2[0]},
            {&z[0], &b1[1], &z[5], &d1[1]},
            {&z[1], &b2[1], &z[4], &d2[1]}});
    for (int s = 0; s < 2; ++s) {
      V* const w = sets[s];
      w[2] = Ops::pick(b2[s], b1[s]);
      w[3] = Ops::pick(b1[s], b2[s]);
      w[6] = Ops::pick(d1[s], d2[s]);
      w[7] = Ops::pick(d2[s], d1[s]);
    }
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
