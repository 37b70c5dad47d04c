// The Node-API callbacks of the three asynchronous exports, each returning a Promise.
#pragma once

#include <node_api.h>

namespace argonite {

napi_value hashCallback(napi_env env, napi_callback_info info);
napi_value hashRawCallback(napi_env env, napi_callback_info info);
napi_value verifyCallback(napi_env env, napi_callback_info info);

}  // namespace argonite
