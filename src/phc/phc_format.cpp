// Writing a PHC string.
#include "base/wipe.h"
#include "phc/b64.h"
#include "phc/decimal.h"
#include "phc/phc_hash.h"

namespace argonite {

PhcText formatPhc(const PhcHash& hash) noexcept {
  PhcText text;
  text.append("$");
  text.append(hash.identifier);
  if (hash.version) {
    text.append("$v=");
    text.append(formatDecimal(*hash.version).view());
  }
  if (!hash.params.empty()) {
    text.append("$");
    text.append(hash.params.view());
  }
  if (hash.salt) {
    text.append("$");
    text.append(*hash.salt);
  }
  if (hash.output) {
    char encoded[b64EncodedLength(PhcOutput::kCapacity)];
    // Cannot fail: the buffer holds the longest tag's text.
    PhcResult<std::size_t> length = b64Encode(hash.output->bytes(), encoded);
    text.append("$");
    text.appendSecret({encoded, length.ok() ? length.value() : 0});
    wipe(encoded, sizeof encoded);
  }
  return text;
}

}  // namespace argonite
