// Error records from failed Node-API calls, as JavaScript Errors, and throwing them.
#pragma once

#include <node_api.h>

#include <string_view>

#include "base/error.h"

namespace argonite {

// A failed Node-API call as an Error: its status (Unknown above 22) and the caller's message.
inline Error napiError(napi_status status, std::string_view message = {}) {
  return makeError(statusFromNapi(static_cast<int>(status)), message);
}

// A plain JavaScript Error with `message` and `code` (the status name), nothing else.
napi_value toJsError(napi_env env, Error error);

// Raises the record unless a JavaScript exception is already pending, which then wins;
// a PendingException record is dropped so that exception reaches the caller unchanged.
void throwError(napi_env env, Error error);

// Reading or calling into a caller's object runs its code (getters, Proxy traps), which may
// throw; where the call goes on without what it tried, nothing of that may stay pending.
void dropPendingException(napi_env env);

}  // namespace argonite
