// parsePhc on arbitrary bytes. Beyond the sanitizers: every error has a text; every parsed
// hash keeps its field limits, and writing it back gives the input itself (each field the
// parser accepts has one spelling), which parses to an equal hash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "phc/phc_chars.h"
#include "phc/phc_hash.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace argonite;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  PhcResult<PhcHash> parsed = parsePhc(input);
  if (!parsed) {
    check(!phcErrorText(parsed.error()).view().empty());
    return 0;
  }
  const PhcHash& hash = parsed.value();
  check(isValidName(hash.identifier));
  check(hash.params.size() <= PhcParams::kCapacity);
  for (PhcParam param : hash.params) {
    check(isValidName(param.name));
    check(checkParamValue(param.value, param.name == "data" ? kPhcMaxValueChars : kPhcMaxPlainValueChars).ok());
  }
  if (hash.salt) check(checkSalt(*hash.salt).ok());
  if (hash.output) check(hash.salt && hash.output->size() >= kPhcMinHashBytes && hash.output->size() <= kPhcMaxHashBytes);

  PhcText written = formatPhc(hash);
  check(written.view() == input);
  PhcResult<PhcHash> again = parsePhc(written.view());
  check(again.ok() && again.value() == hash);
  return 0;
}
