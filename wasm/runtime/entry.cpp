// The name emnapi looks for: the addon's own registration, under its WebAssembly name.
#include <node_api.h>

extern "C" napi_value napi_register_module_v1(napi_env env, napi_value exports);

extern "C" __attribute__((visibility("default"))) napi_value napi_register_wasm_v1(
    napi_env env, napi_value exports) {
  return napi_register_module_v1(env, exports);
}
