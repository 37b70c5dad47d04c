// H': BLAKE2b directly up to 64 bytes, chained 32-byte halves beyond. Its output may be a tag:
// copied without vector registers (base/wipe.h).
#include "argon2/blake2b_long.h"

#include "argon2/blake2b.h"
#include "argon2/byte_order.h"
#include "base/wipe.h"

namespace argonite {

void blake2bLong(std::span<std::uint8_t> out,
                 std::span<const std::span<const std::uint8_t>> parts) {
  const std::size_t length = out.size();
  std::uint8_t prefix[4];
  store32le(prefix, static_cast<std::uint32_t>(length));

  // Up to 64 bytes H' is BLAKE2b with that digest length, not a truncated 64-byte hash.
  const std::size_t firstLength = length <= Blake2b::kMaxDigest ? length : Blake2b::kMaxDigest;
  std::uint8_t v[Blake2b::kMaxDigest];
  {
    Blake2b hash(firstLength);
    hash.update(prefix);
    for (auto part : parts) hash.update(part);
    hash.finish(std::span(v, firstLength));
  }
  if (length <= Blake2b::kMaxDigest) {
    copySecret(out.data(), v, length);
    wipe(v, sizeof v);
    return;
  }

  // Longer digests chain 64-byte hashes and keep the first half of each; the last hash has
  // the length that is left, so the output ends with it whole.
  std::uint8_t* dst = out.data();
  std::size_t left = length;
  while (left > Blake2b::kMaxDigest) {
    copySecret(dst, v, 32);
    dst += 32;
    left -= 32;
    const std::size_t next = left > Blake2b::kMaxDigest ? Blake2b::kMaxDigest : left;
    std::uint8_t w[Blake2b::kMaxDigest];
    blake2b(std::span(w, next), std::span<const std::uint8_t>(v, Blake2b::kMaxDigest));
    copySecret(v, w, next);
    wipe(w, sizeof w);
  }
  copySecret(dst, v, left);
  wipe(v, sizeof v);
}

}  // namespace argonite
