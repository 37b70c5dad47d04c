// The name emnapi looks for: the addon's own registration, under its WebAssembly name.
#include <node_api.h>

#include <wasm_host.h>

extern "C" napi_value napi_register_module_v1(napi_env env, napi_value exports);

// Registration runs before any of the module's workers has started: the memory takes its full
// size here, so that it never grows under a thread that is running.
extern "C" __attribute__((visibility("default"))) napi_value napi_register_wasm_v1(
    napi_env env, napi_value exports) {
  argonite_take_memory();
  return napi_register_module_v1(env, exports);
}
