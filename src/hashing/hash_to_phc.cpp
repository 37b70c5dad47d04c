// Hashing a password into a PHC string: salt, configuration, Argon2, format.
#include "hashing/hash_to_phc.h"

#include <array>

#include "argon2/argon2.h"
#include "hashing/argon2_params.h"
#include "hashing/argon2_phc_errors.h"
#include "hashing/random_salt.h"
#include "phc/b64.h"
#include "phc/decimal.h"
#include "phc/phc_chars.h"
#include "phc/phc_hash.h"

namespace argonite {
namespace {

Error phcFailure(Status status, const PhcError& error) {
  return makeError(status, phcErrorText(error).view());
}

std::string_view identifierOf(Argon2Variant variant) {
  switch (variant) {
    case Argon2Variant::Argon2d: return "argon2d";
    case Argon2Variant::Argon2i: return "argon2i";
    case Argon2Variant::Argon2id: return "argon2id";
  }
  return "argon2id";
}

// Block memory that cannot be had says so, as hashRaw and verify say it; every other engine
// error goes through the PHC layer's texts.
Error engineFailure(Argon2Error error) {
  if (error == Argon2Error::MemoryTooLarge) {
    return makeError(Status::GenericFailure, argon2ErrorMessage(error));
  }
  return phcFailure(Status::GenericFailure, phcErrorFromArgon2(error));
}

// More associated data than verify reads back from a string.
Error dataTooLong() {
  String message = toString("associated data is too long for a PHC string, expected at most ");
  message += formatDecimal(static_cast<std::uint32_t>(kPhcMaxDataBytes)).view();
  message += " bytes";
  return Error{Status::InvalidArg, std::move(message)};
}

}  // namespace

Result<String> compute_phc_hash(ByteView password, const Options& options, MemoryLease& memory) {
  // The salt's text comes first: an oversized salt is reported before the costs.
  std::array<char, kPhcMaxSaltChars> saltText;
  std::size_t saltLength = 0;
  if (options.salt) {
    PhcResult<std::size_t> encoded = b64Encode(view(*options.salt), saltText);
    if (!encoded) return phcFailure(Status::InvalidArg, encoded.error());
    saltLength = encoded.value();
  } else {
    Result<RandomSaltText> drawn = randomSaltText();
    if (!drawn) return std::move(drawn).error();
    std::copy(drawn.value().begin(), drawn.value().end(), saltText.begin());
    saltLength = drawn.value().size();
  }
  const std::string_view salt(saltText.data(), saltLength);

  // Written as data=, so no longer than verify reads back.
  std::array<char, kPhcMaxValueChars> dataText;
  std::size_t dataLength = 0;
  if (options.associatedData) {
    PhcResult<std::size_t> encoded = b64Encode(view(*options.associatedData), dataText);
    if (!encoded) return dataTooLong();
    dataLength = encoded.value();
  }

  Result<Argon2Config> config = build_argon2_config(options);
  if (!config) return std::move(config).error();

  if (PhcOutcome checked = checkSalt(salt); !checked) {
    return phcFailure(Status::GenericFailure, checked.error());
  }
  std::array<std::uint8_t, kPhcMaxSaltBytes> saltBytes;
  PhcResult<std::size_t> decoded = b64Decode(salt, saltBytes);
  if (!decoded) return phcFailure(Status::GenericFailure, decoded.error());

  const std::uint32_t outputLength = options.outputLen.value_or(kDefaultOutputLength);
  if (outputLength < kPhcMinHashBytes) {
    return phcFailure(Status::GenericFailure,
                      PhcError::outputLength(LengthRelation::TooShort, kPhcMinHashBytes));
  }
  if (outputLength > kPhcMaxHashBytes) {
    return phcFailure(Status::GenericFailure,
                      PhcError::outputLength(LengthRelation::TooLong, kPhcMaxHashBytes));
  }

  std::array<std::uint8_t, kPhcMaxHashBytes> output;
  std::optional<Argon2Error> failed =
      computeArgon2(config.value(), password, ByteView(saltBytes.data(), decoded.value()),
                    std::span(output.data(), outputLength), memory);
  if (failed) return engineFailure(*failed);

  PhcHash phc;
  phc.identifier = identifierOf(config.value().variant);
  phc.version = config.value().version;
  PhcOutcome added;
  for (auto [name, value] :
       {std::pair{"m", config.value().memoryCost}, std::pair{"t", config.value().timeCost},
        std::pair{"p", config.value().parallelism}}) {
    if (added) added = addDecimalParam(phc.params, name, value);
  }
  // Empty data changes nothing in the hash, and is not written (as npm argon2 does).
  if (added && dataLength != 0) {
    added = addParam(phc.params, "data", std::string_view(dataText.data(), dataLength));
  }
  if (!added) {
    wipe(output.data(), output.size());
    return phcFailure(Status::GenericFailure, added.error());
  }
  phc.salt = salt;
  phc.output.emplace();
  if (!phc.output->assign(std::span(output.data(), outputLength))) {
    return makeError(Status::GenericFailure, "output does not fit the PHC string");
  }
  wipe(output.data(), output.size());
  PhcText text = formatPhc(phc);
  phc.output->wipe();
  // The text holds the tag: copied without vector registers (wipe.h).
  String result(text.size(), '\0');
  copySecret(result.data(), text.data(), text.size());
  text.wipe();
  return result;
}

}  // namespace argonite
