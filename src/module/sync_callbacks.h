// The Node-API callbacks of the three synchronous exports.
#pragma once

#include <node_api.h>

namespace argonite {

napi_value hashSyncCallback(napi_env env, napi_callback_info info);
napi_value hashRawSyncCallback(napi_env env, napi_callback_info info);
napi_value verifySyncCallback(napi_env env, napi_callback_info info);

}  // namespace argonite
