// Native results as JavaScript values.
#pragma once

#include <node_api.h>

#include "base/result.h"

namespace argonite {

// Each conversion consumes the native value, on failure too.
Result<napi_value> toJsString(napi_env env, String text);
Result<napi_value> toJsBoolean(napi_env env, bool value);
// An external Buffer over the bytes (freed by its finaliser); a copy where the host refuses
// external buffers.
Result<napi_value> toJsBuffer(napi_env env, Bytes bytes);

}  // namespace argonite
