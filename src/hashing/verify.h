// Verifying a password against a stored PHC string.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "argon2/argon2_config.h"
#include "base/result.h"
#include "blocks/block_memory.h"
#include "hashing/options.h"
#include "phc/phc_error.h"
#include "phc/phc_hash.h"

namespace argonite {

// A stored PHC string read once into plain values: what verifying against it needs. A string
// that does not parse keeps its error (reported by compute_verify, after nothing else); one
// that parses but can never match (an unknown algorithm, version or parameter, no salt or tag,
// a salt under 8 bytes) has `canMatch` false.
struct StoredHash {
  std::optional<PhcError> parseError;
  bool canMatch = false;
  std::uint32_t memoryCost = 0;
  std::uint32_t timeCost = 0;
  std::uint32_t parallelism = 0;
  std::uint32_t version = 0;
  Argon2Variant variant = Argon2Variant::Argon2id;
  std::array<std::uint8_t, kPhcMaxDataBytes> data{};
  std::size_t dataLength = 0;
  std::array<std::uint8_t, kPhcMaxSaltBytes> salt{};
  std::size_t saltLength = 0;
  PhcOutput tag;

  // The block memory that verifying against it takes; 0 where it takes none.
  std::uint64_t blockBytes() const;
};

StoredHash readStoredHash(std::string_view hashed);

// Whether `password` (its bytes as given) matches the stored string. Errors for a string that
// does not parse, then for invalid cost options, then for block memory that cannot be had
// (GenericFailure "memory cost is too large", drawn on `memory`); every other mismatch or
// failure is false.
Result<bool> compute_verify(const StoredHash& stored, ByteView password, const Options& options,
                            MemoryLease& memory);

}  // namespace argonite
