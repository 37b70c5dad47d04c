// Error records as JavaScript Errors, and throwing them.
#pragma once

#include <node_api.h>

#include "base/error.h"

namespace argonite {

// A plain JavaScript Error with `message` and `code` (the status name), nothing else.
napi_value toJsError(napi_env env, Error error);

// Raises the record unless a JavaScript exception is already pending, which then wins;
// a PendingException record is dropped so that exception reaches the caller unchanged.
void throwError(napi_env env, Error error);

}  // namespace argonite
