// Decoding the arguments of the hash and verify functions.
#include "module/call_arguments.h"

#include "module/arguments.h"

namespace argonite {

Result<HashArguments> decodeHashArguments(napi_env env, napi_callback_info info) {
  napi_value args[3];
  if (Outcome fetched = fetchArguments(env, info, 3, args); !fetched) {
    return std::move(fetched).error();
  }
  Result<TextOrBytes> password = readTextOrBytes(env, args[0]);
  if (!password) return std::move(password).error();
  Result<HeldOptions> options = readOptions(env, args[1]);
  if (!options) return std::move(options).error();
  return HashArguments{std::move(password.value().bytes), std::move(options).value(), args[2]};
}

Result<VerifyArguments> decodeVerifyArguments(napi_env env, napi_callback_info info) {
  napi_value args[4];
  if (Outcome fetched = fetchArguments(env, info, 4, args); !fetched) {
    return std::move(fetched).error();
  }
  Result<TextOrBytes> hashed = readTextOrBytes(env, args[0]);
  if (!hashed) return std::move(hashed).error();
  Result<TextOrBytes> password = readTextOrBytes(env, args[1]);
  if (!password) return std::move(password).error();
  Result<HeldOptions> options = readOptions(env, args[2]);
  if (!options) return std::move(options).error();
  return VerifyArguments{std::move(hashed).value(), std::move(password).value(),
                         std::move(options).value(), args[3]};
}

Result<VerifyTexts> intoVerifyTexts(VerifyArguments& arguments) {
  // A password of bytes is hashed as those bytes, UTF-8 or not, just as the hash functions
  // take it: whatever was hashed can be verified.
  Result<Bytes> hashed = intoUtf8Text(std::move(arguments.hashed));
  if (!hashed) return std::move(hashed).error();
  return VerifyTexts{std::move(hashed).value(), std::move(arguments.password.bytes)};
}

}  // namespace argonite
