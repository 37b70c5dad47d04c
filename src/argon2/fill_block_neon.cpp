// The only file built with -mfpu=neon (cmake/sources.cmake); dispatch calls it only when the CPU
// reports NEON. It includes nothing but the intrinsics and the kernel declarations, so no inline
// function from a shared header gets a NEON copy that the linker could pick for other files.
#if defined(__arm__)

#if !defined(__ARM_NEON)
#error "fill_block_neon.cpp needs -mfpu=neon"
#endif

#include <arm_neon.h>

#include "argon2/fill_block.h"

namespace argonite {
namespace {

// A block as 64 registers of two words: register i holds words 2i and 2i + 1.
constexpr int kRegisters = 64;

inline uint64x2_t rotr32(uint64x2_t x) {
  return vreinterpretq_u64_u32(vrev64q_u32(vreinterpretq_u32_u64(x)));
}

// x >> n with the low n bits of x shifted in at the top.
template <int N>
inline uint64x2_t rotr(uint64x2_t x) {
  return vsriq_n_u64(vshlq_n_u64(x, 64 - N), x, N);
}

// BlaMka: a + b + 2 * lo32(a) * lo32(b), the product 32 x 32 -> 64 in each lane.
inline uint64x2_t blamka(uint64x2_t a, uint64x2_t b) {
  const uint64x2_t product = vmull_u32(vmovn_u64(a), vmovn_u64(b));
  return vaddq_u64(vaddq_u64(a, b), vaddq_u64(product, product));
}

// Two lanes of GB at once: (a0, b0, c0, d0) and (a1, b1, c1, d1) are independent.
inline void gb(uint64x2_t& a, uint64x2_t& b, uint64x2_t& c, uint64x2_t& d) {
  a = blamka(a, b);
  d = rotr32(veorq_u64(d, a));
  c = blamka(c, d);
  b = rotr<24>(veorq_u64(b, c));
  a = blamka(a, b);
  d = rotr<16>(veorq_u64(d, a));
  c = blamka(c, d);
  b = rotr<63>(veorq_u64(b, c));
}

// P on v0..v15 held as eight registers: A = (v0 v1)(v2 v3), B = (v4 v5)(v6 v7),
// C = (v8 v9)(v10 v11), D = (v12 v13)(v14 v15). `at` gives each register's index in `r`.
inline void permute(uint64x2_t* r, const int (&at)[8]) {
  uint64x2_t a0 = r[at[0]], a1 = r[at[1]], b0 = r[at[2]], b1 = r[at[3]];
  uint64x2_t c0 = r[at[4]], c1 = r[at[5]], d0 = r[at[6]], d1 = r[at[7]];
  // Columns: GB(v0 v4 v8 v12) ... GB(v3 v7 v11 v15), lane by lane.
  gb(a0, b0, c0, d0);
  gb(a1, b1, c1, d1);
  // Diagonals GB(v0 v5 v10 v15), GB(v1 v6 v11 v12), GB(v2 v7 v8 v13), GB(v3 v4 v9 v14):
  // rotate B by one word, C by two, D by three, so the diagonals line up as columns.
  uint64x2_t b0r = vextq_u64(b0, b1, 1), b1r = vextq_u64(b1, b0, 1);
  uint64x2_t d0r = vextq_u64(d1, d0, 1), d1r = vextq_u64(d0, d1, 1);
  gb(a0, b0r, c1, d0r);
  gb(a1, b1r, c0, d1r);
  b0 = vextq_u64(b1r, b0r, 1);
  b1 = vextq_u64(b0r, b1r, 1);
  d0 = vextq_u64(d0r, d1r, 1);
  d1 = vextq_u64(d1r, d0r, 1);
  r[at[0]] = a0, r[at[1]] = a1, r[at[2]] = b0, r[at[3]] = b1;
  r[at[4]] = c0, r[at[5]] = c1, r[at[6]] = d0, r[at[7]] = d1;
}

inline uint64x2_t load(const Block& block, int i) {
  return vld1q_u64(&block.v[2 * i]);
}

}  // namespace

// Leaves the next reference to the caller: nothing here is done before the last store.
void fillBlockNeon(const Block& prev, const Block& ref, Block& next, bool withXor, NextReference*) {
  uint64x2_t r[kRegisters];  // R = X xor Y, permuted in place
  uint64x2_t q[kRegisters];  // R, xor-ed with the old block under 0x13
  for (int i = 0; i < kRegisters; ++i) {
    r[i] = veorq_u64(load(prev, i), load(ref, i));
    q[i] = withXor ? veorq_u64(r[i], load(next, i)) : r[i];
  }
  // Row j is registers 8j .. 8j + 7.
  for (int row = 0; row < 8; ++row) {
    const int b = 8 * row;
    const int at[8] = {b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7};
    permute(r, at);
  }
  // Column i is register i of every row.
  for (int col = 0; col < 8; ++col) {
    const int at[8] = {col, col + 8, col + 16, col + 24, col + 32, col + 40, col + 48, col + 56};
    permute(r, at);
  }
  for (int i = 0; i < kRegisters; ++i) vst1q_u64(&next.v[2 * i], veorq_u64(q[i], r[i]));
}

}  // namespace argonite

#endif  // __arm__
