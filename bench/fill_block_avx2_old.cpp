// The AVX2 block kernel as it was before the permutations of a phase were interleaved, with
// its own copy of the round as it was then: kept for side-by-side timings only
// (fill_block/avx2_old), never offered by the dispatcher. Each 256-bit register holds two
// 128-bit "pairs" (v2i, v2i+1) of two different rows or columns, so one P over eight registers
// permutes two rows (or columns) at once and every shuffle stays inside a 128-bit lane.
#include "argon2/fill_block.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace argonite {
namespace {

template <class Ops>
struct OldRound {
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
};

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
using Round = OldRound<Ops>;

inline V load(const std::uint64_t* p) {
  return _mm256_load_si256(reinterpret_cast<const V*>(p));
}
inline void store(std::uint64_t* p, V x) {
  _mm256_store_si256(reinterpret_cast<V*>(p), x);
}

}  // namespace

void fillBlockAvx2Old(const Block& prev, const Block& ref, Block& next, bool withXor,
                   NextReference* following) {
  Block r;  // R = prev xor ref, then R after the row permutations
  for (std::size_t k = 0; k < kBlockWords; k += 4) {
    store(r.v + k, _mm256_xor_si256(load(prev.v + k), load(ref.v + k)));
  }
  // Rows j and j + 1 together: pair i of row j in the low lane, of row j + 1 in the high one.
  for (int j = 0; j < 8; j += 2) {
    std::uint64_t* const lo = r.v + 16 * j;
    std::uint64_t* const hi = lo + 16;
    V y[8];
    for (int i = 0; i < 8; ++i) {
      const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(lo + 2 * i));
      const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(hi + 2 * i));
      y[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    }
    Round::permute(y);
    for (int i = 0; i < 8; ++i) {
      _mm_store_si128(reinterpret_cast<__m128i*>(lo + 2 * i), _mm256_castsi256_si128(y[i]));
      _mm_store_si128(reinterpret_cast<__m128i*>(hi + 2 * i), _mm256_extracti128_si256(y[i], 1));
    }
  }
  // Columns 2k and 2k + 1 together: register i of both is words 16i + 4k .. 16i + 4k + 3.
  for (int k = 0; k < 4; ++k) {
    V y[8];
    for (int i = 0; i < 8; ++i) y[i] = load(r.v + 16 * i + 4 * k);
    Round::permute(y);
    for (int i = 0; i < 8; ++i) {
      const std::size_t w = 16 * i + 4 * k;
      V out = _mm256_xor_si256(y[i], _mm256_xor_si256(load(prev.v + w), load(ref.v + w)));
      if (withXor) out = _mm256_xor_si256(out, load(next.v + w));
      store(next.v + w, out);
    }
    // Word 0 is final after the first two columns: the next reference starts on its way
    // while the other six are computed.
    if (k == 0 && following != nullptr) {
      following->located = fetchReference(*following->segment, following->index, next.v[0]);
    }
  }
}

}  // namespace argonite

#endif
