// H0: the settings and inputs, each length-prefixed, into BLAKE2b-512.
#include "argon2/initial_hash.h"

#include "argon2/blake2b.h"
#include "argon2/byte_order.h"

namespace argonite {
namespace {

void update32(Blake2b& hash, std::uint32_t value) {
  std::uint8_t bytes[4];
  store32le(bytes, value);
  hash.update(bytes);
}

// Lengths were checked to fit 32 bits before H0 is formed.
void updateWithLength(Blake2b& hash, std::span<const std::uint8_t> data) {
  update32(hash, static_cast<std::uint32_t>(data.size()));
  hash.update(data);
}

}  // namespace

void initialHash(std::uint8_t (&h0)[kPrehashBytes], const Argon2Config& config,
                 std::uint32_t tagLength, std::span<const std::uint8_t> password,
                 std::span<const std::uint8_t> salt) {
  Blake2b hash(kPrehashBytes);
  update32(hash, config.parallelism);
  update32(hash, tagLength);
  update32(hash, config.memoryCost);  // H0 takes the requested m, not m'
  update32(hash, config.timeCost);
  update32(hash, config.version);
  update32(hash, static_cast<std::uint32_t>(config.variant));
  updateWithLength(hash, password);
  updateWithLength(hash, salt);
  // No secret and an empty one both hash as a zero length with no bytes.
  updateWithLength(hash, config.secret.value_or(std::span<const std::uint8_t>{}));
  updateWithLength(hash, config.associatedData);
  hash.finish(h0);
}

}  // namespace argonite
