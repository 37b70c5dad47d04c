// WebAssembly SIMD128 block kernel, in the SSSE3 kernel's layout: each 128-bit vector holds one
// pair (v2i, v2i+1) of a row or column. The 32x32->64 products come from extmul of the low
// words gathered into lanes 0 and 1, which engines lower better than a 64-bit lane multiply.
#include "argon2/fill_block.h"

#if defined(__wasm_simd128__)

#include <wasm_simd128.h>

#include "argon2/simd_round.h"

namespace argonite {
namespace {

struct Ops {
  using V = v128_t;

  static V blamka(V a, V b) {
    const V product = wasm_u64x2_extmul_low_u32x4(wasm_i32x4_shuffle(a, a, 0, 2, 0, 2),
                                                  wasm_i32x4_shuffle(b, b, 0, 2, 0, 2));
    return wasm_i64x2_add(wasm_i64x2_add(a, b), wasm_i64x2_add(product, product));
  }
  // Two at once: one shuffle gathers both vectors' low words, and extmul's low and high halves
  // take one product each.
  static void blamka2(V& a0, V b0, V& a1, V b1) {
    const V as = wasm_i32x4_shuffle(a0, a1, 0, 2, 4, 6);
    const V bs = wasm_i32x4_shuffle(b0, b1, 0, 2, 4, 6);
    const V p0 = wasm_u64x2_extmul_low_u32x4(as, bs);
    const V p1 = wasm_u64x2_extmul_high_u32x4(as, bs);
    a0 = wasm_i64x2_add(wasm_i64x2_add(a0, b0), wasm_i64x2_add(p0, p0));
    a1 = wasm_i64x2_add(wasm_i64x2_add(a1, b1), wasm_i64x2_add(p1, p1));
  }
  static V bitXor(V a, V b) { return wasm_v128_xor(a, b); }
  static V rotr32(V x) { return wasm_i32x4_shuffle(x, x, 1, 0, 3, 2); }
  // Shifts, not byte shuffles: V8 runs these faster.
  static V rotr24(V x) { return wasm_v128_or(wasm_u64x2_shr(x, 24), wasm_i64x2_shl(x, 40)); }
  static V rotr16(V x) { return wasm_v128_or(wasm_u64x2_shr(x, 16), wasm_i64x2_shl(x, 48)); }
  static V rotr63(V x) { return wasm_v128_xor(wasm_i64x2_add(x, x), wasm_u64x2_shr(x, 63)); }
  static V pick(V x, V y) { return wasm_i64x2_shuffle(x, y, 1, 2); }  // [x.hi, y.lo]
  static V load(const std::uint64_t* p) { return wasm_v128_load(p); }
  static void store(std::uint64_t* p, V x) { wasm_v128_store(p, x); }
};

}  // namespace

// Leaves the next reference to the caller: nothing here is done before the last store. One
// row (then column) at a time: two at once keep more vectors live than x86's sixteen
// registers hold, and the engines' register allocators then spill.
void fillBlockSimd128(const Block& prev, const Block& ref, Block& next, bool withXor,
                      NextReference*) {
  simd::fillBlockByPairs<Ops, 1>(prev, ref, next, withXor);
}

}  // namespace argonite

#endif
