// The portable block kernel: G over plain 64-bit words, for every target and as the reference.
#include "argon2/fill_block.h"

#include <cstdint>

namespace argonite {
namespace {

inline std::uint64_t rotr(std::uint64_t x, unsigned n) {
  return (x >> n) | (x << (64 - n));
}

// BlaMka: a + b + 2 * lo32(a) * lo32(b); the 32x32 -> 64 product is exact on 32-bit hosts too.
inline std::uint64_t blamka(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t product =
      static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) * static_cast<std::uint32_t>(b);
  return a + b + 2 * product;
}

inline void gb(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c, std::uint64_t& d) {
  a = blamka(a, b);
  d = rotr(d ^ a, 32);
  c = blamka(c, d);
  b = rotr(b ^ c, 24);
  a = blamka(a, b);
  d = rotr(d ^ a, 16);
  c = blamka(c, d);
  b = rotr(b ^ c, 63);
}

// P over sixteen words v0..v15 (eight 16-byte registers), given by their indexes in `w`.
inline void permute(std::uint64_t* w, const int (&i)[16]) {
  gb(w[i[0]], w[i[4]], w[i[8]], w[i[12]]);
  gb(w[i[1]], w[i[5]], w[i[9]], w[i[13]]);
  gb(w[i[2]], w[i[6]], w[i[10]], w[i[14]]);
  gb(w[i[3]], w[i[7]], w[i[11]], w[i[15]]);
  gb(w[i[0]], w[i[5]], w[i[10]], w[i[15]]);
  gb(w[i[1]], w[i[6]], w[i[11]], w[i[12]]);
  gb(w[i[2]], w[i[7]], w[i[8]], w[i[13]]);
  gb(w[i[3]], w[i[4]], w[i[9]], w[i[14]]);
}

}  // namespace

// Leaves the next reference to the caller: nothing here is done before the last store.
void fillBlockPortable(const Block& prev, const Block& ref, Block& next, bool withXor,
                       NextReference*) {
  Block r;  // R = X xor Y, permuted in place
  Block q;  // what the permuted R is xor-ed with: R, and the old block under 0x13
  for (std::size_t k = 0; k < kBlockWords; ++k) {
    r.v[k] = prev.v[k] ^ ref.v[k];
    q.v[k] = withXor ? r.v[k] ^ next.v[k] : r.v[k];
  }
  // Rows: register i of row j is words 16j + 2i, 16j + 2i + 1.
  for (int row = 0; row < 8; ++row) {
    const int b = 16 * row;
    const int idx[16] = {b,     b + 1, b + 2,  b + 3,  b + 4,  b + 5,  b + 6,  b + 7,
                         b + 8, b + 9, b + 10, b + 11, b + 12, b + 13, b + 14, b + 15};
    permute(r.v, idx);
  }
  // Columns: column i takes register i of every row, i.e. words 2i, 2i + 1 of each row.
  for (int col = 0; col < 8; ++col) {
    const int b = 2 * col;
    const int idx[16] = {b,      b + 1,  b + 16, b + 17, b + 32, b + 33, b + 48,  b + 49,
                         b + 64, b + 65, b + 80, b + 81, b + 96, b + 97, b + 112, b + 113};
    permute(r.v, idx);
  }
  for (std::size_t k = 0; k < kBlockWords; ++k) next.v[k] = q.v[k] ^ r.v[k];
}

}  // namespace argonite
