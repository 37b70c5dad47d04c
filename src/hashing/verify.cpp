// Verification: parse, read the stored settings, recompute, compare in constant time.
#include "hashing/verify.h"

#include <array>

#include "argon2/argon2.h"
#include "hashing/argon2_params.h"
#include "hashing/constant_time.h"
#include "phc/b64.h"
#include "phc/decimal.h"
#include "phc/phc_hash.h"

namespace argonite {
namespace {

constexpr std::size_t kMaxKeyIdBytes = 8;
constexpr std::size_t kMinSaltBytes = 8;

// The settings a stored string records; anything unreadable in it means "no match".
struct StoredSettings {
  std::uint32_t memoryCost = kDefaultMemoryCost;
  std::uint32_t timeCost = kDefaultTimeCost;
  std::uint32_t parallelism = kDefaultParallelism;
  std::array<std::uint8_t, kMaxKeyIdBytes> keyId{};
  std::size_t keyIdLength = 0;
  std::array<std::uint8_t, kPhcMaxDataBytes> data{};
  std::size_t dataLength = 0;
};

bool readDecimal(std::string_view text, std::uint32_t& out) {
  PhcResult<std::uint32_t> number = parseDecimal(text);
  if (!number) return false;
  out = number.value();
  return true;
}

bool readB64(std::string_view text, std::span<std::uint8_t> out, std::size_t& length) {
  PhcResult<std::size_t> decoded = b64Decode(text, out);
  if (!decoded) return false;
  length = decoded.value();
  return true;
}

// A later pair with the same name overrides an earlier one.
std::optional<StoredSettings> readSettings(const PhcParams& params) {
  StoredSettings settings;
  for (PhcParam param : params) {
    bool ok = false;
    if (param.name == "m") {
      ok = readDecimal(param.value, settings.memoryCost);
    } else if (param.name == "t") {
      ok = readDecimal(param.value, settings.timeCost);
    } else if (param.name == "p") {
      ok = readDecimal(param.value, settings.parallelism);
    } else if (param.name == "keyid") {
      // Decoded only to be refused when malformed or too long; it never enters the hash.
      ok = readB64(param.value, settings.keyId, settings.keyIdLength);
    } else if (param.name == "data") {
      ok = readB64(param.value, settings.data, settings.dataLength);
    }
    if (!ok) return std::nullopt;
  }
  // Costs the engine refuses are left to it: it checks them before it takes any memory.
  return settings;
}

std::optional<Argon2Variant> variantOf(std::string_view identifier) {
  if (identifier == "argon2d") return Argon2Variant::Argon2d;
  if (identifier == "argon2i") return Argon2Variant::Argon2i;
  if (identifier == "argon2id") return Argon2Variant::Argon2id;
  return std::nullopt;
}

std::optional<std::uint32_t> versionOf(std::optional<std::uint32_t> stored) {
  // Strings without a version were written before version 0x13 existed.
  if (!stored) return kArgon2Version10;
  if (*stored == kArgon2Version10 || *stored == kArgon2Version13) return *stored;
  return std::nullopt;
}

}  // namespace

StoredHash readStoredHash(std::string_view hashed) {
  StoredHash stored;
  PhcResult<PhcHash> parsed = parsePhc(hashed);
  if (!parsed) {
    stored.parseError = parsed.error();
    return stored;
  }
  const PhcHash& phc = parsed.value();
  // Every way the string cannot match leaves canMatch false: verifying it answers false.
  if (!phc.salt || !phc.output) return stored;
  std::optional<StoredSettings> settings = readSettings(phc.params);
  if (!settings) return stored;
  std::optional<Argon2Variant> variant = variantOf(phc.identifier);
  if (!variant) return stored;
  std::optional<std::uint32_t> version = versionOf(phc.version);
  if (!version) return stored;
  if (!readB64(*phc.salt, stored.salt, stored.saltLength)) return stored;
  // The engine would refuse a short salt only after taking the memory; such a string cannot
  // match, whatever its memory cost.
  if (stored.saltLength < kMinSaltBytes) return stored;
  stored.memoryCost = settings->memoryCost;
  stored.timeCost = settings->timeCost;
  stored.parallelism = settings->parallelism;
  stored.data = settings->data;
  stored.dataLength = settings->dataLength;
  stored.version = *version;
  stored.variant = *variant;
  stored.tag = *phc.output;
  stored.canMatch = true;
  return stored;
}

std::uint64_t StoredHash::blockBytes() const {
  return canMatch ? argon2BlockBytes(memoryCost, parallelism) : 0;
}

// Recomputes the stored hash. Block memory that cannot be had is an error, as in hashing: a
// right password must never read as a wrong one.
Result<bool> compute_verify(const StoredHash& stored, ByteView password, const Options& options,
                            MemoryLease& memory) {
  if (stored.parseError) {
    String message = toString("Invalid hashed password: ");
    message += phcErrorText(*stored.parseError).view();
    return Error{Status::InvalidArg, std::move(message)};
  }
  // The options' costs are validated though never used; only the secret is.
  Result<Argon2Config> built = build_argon2_config(options);
  if (!built) return std::move(built).error();
  if (!stored.canMatch) return false;

  Argon2Config config;
  config.memoryCost = stored.memoryCost;
  config.timeCost = stored.timeCost;
  config.parallelism = stored.parallelism;
  config.associatedData = ByteView(stored.data.data(), stored.dataLength);
  config.version = stored.version;
  config.variant = stored.variant;
  config.secret = built.value().secret;
  const ByteView tag = stored.tag.bytes();
  config.outputLength = static_cast<std::uint32_t>(tag.size());

  std::array<std::uint8_t, PhcOutput::kCapacity> computed;
  const std::span<std::uint8_t> output(computed.data(), tag.size());
  std::optional<Argon2Error> failed = computeArgon2(
      config, password, ByteView(stored.salt.data(), stored.saltLength), output, memory);
  if (failed == Argon2Error::MemoryTooLarge) {
    return makeError(Status::GenericFailure, argon2ErrorMessage(*failed));
  }
  if (failed) return false;
  const bool equal = constantTimeEqual(output, tag);
  wipe(computed.data(), computed.size());
  return equal;
}

}  // namespace argonite
