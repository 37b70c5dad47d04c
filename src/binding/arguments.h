// Fetching a callback's arguments, and returning or throwing a result.
#pragma once

#include <node_api.h>

#include <cstddef>

#include "base/result.h"

namespace argonite {

// Fills `args` with `count` arguments; those the caller left out are undefined.
Outcome fetchArguments(napi_env env, napi_callback_info info, std::size_t count, napi_value* args);

// Returns the value, or throws the Error and returns none.
napi_value returnOrThrow(napi_env env, Result<napi_value> result);

}  // namespace argonite
