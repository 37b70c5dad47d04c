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

// The stored string as UTF-8 text, and the password's bytes as given. On failure (a stored
// string of bytes that are not UTF-8) the caller still owns (and releases) the options.
struct VerifyTexts {
  Bytes hashed;
  Bytes password;
};
Result<VerifyTexts> intoVerifyTexts(VerifyArguments& arguments);

}  // namespace argonite
