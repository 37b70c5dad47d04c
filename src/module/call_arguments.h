// The decoded arguments of the hash and verify functions.
#pragma once

#include <node_api.h>

#include "base/result.h"
#include "module/read_options.h"
#include "module/text_or_bytes.h"

namespace argonite {

// (password, [options], [signal]) of the hash functions, decoded and copied. `last` is the
// third argument, the signal of the asynchronous forms.
struct HashArguments {
  Bytes password;
  HeldOptions options;
  napi_value last = nullptr;
};
Result<HashArguments> decodeHashArguments(napi_env env, napi_callback_info info);

// (hashed, password, [options], [signal]) of the verify functions.
struct VerifyArguments {
  TextOrBytes hashed;
  TextOrBytes password;
  HeldOptions options;
  napi_value last = nullptr;
};
Result<VerifyArguments> decodeVerifyArguments(napi_env env, napi_callback_info info);

// Both inputs as UTF-8 text, the password checked first so its fault wins. On failure the
// caller still owns (and releases) the options.
struct VerifyTexts {
  Bytes hashed;
  Bytes password;
};
Result<VerifyTexts> intoVerifyTexts(VerifyArguments& arguments);

}  // namespace argonite
