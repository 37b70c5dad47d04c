// SSSE3 block kernel. Each 128-bit register holds one pair (v2i, v2i+1) of a row or column;
// both layouts are contiguous in memory, so rows and columns load directly.
#include "argon2/fill_block.h"

#if defined(__x86_64__) || defined(__i386__)

#include <tmmintrin.h>

#include "argon2/simd_round.h"

namespace argonite {
namespace {

struct Ops {
  using V = __m128i;

  static V blamka(V a, V b) {
    const V product = _mm_mul_epu32(a, b);  // lo32(a) * lo32(b)
    return _mm_add_epi64(_mm_add_epi64(a, b), _mm_add_epi64(product, product));
  }
  static V bitXor(V a, V b) { return _mm_xor_si128(a, b); }
  static V rotr32(V x) { return _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)); }
  static V rotr24(V x) {
    return _mm_shuffle_epi8(x, _mm_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10));
  }
  static V rotr16(V x) {
    return _mm_shuffle_epi8(x, _mm_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9));
  }
  static V rotr63(V x) { return _mm_xor_si128(_mm_add_epi64(x, x), _mm_srli_epi64(x, 63)); }
  static V pick(V x, V y) { return _mm_alignr_epi8(y, x, 8); }
  static V load(const std::uint64_t* p) { return _mm_load_si128(reinterpret_cast<const V*>(p)); }
  static void store(std::uint64_t* p, V x) { _mm_store_si128(reinterpret_cast<V*>(p), x); }
};

}  // namespace

// Leaves the next reference to the caller: nothing here is done before the last store.
void fillBlockSsse3(const Block& prev, const Block& ref, Block& next, bool withXor,
                    NextReference*) {
  simd::fillBlockByPairs<Ops>(prev, ref, next, withXor);
}

}  // namespace argonite

#endif
