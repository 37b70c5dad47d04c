// Timers of the environment's event loop: its setTimeout, kept at registration, unref'd.
#include "binding/call_later.h"

#include "binding/env_data.h"
#include "binding/js_error.h"

namespace argonite {
namespace {

// Schedules native callbacks on the environment's event loop through the `setTimeout` that
// prepareCallLater stores in EnvData, so the EnvData must exist before that runs. callLater checks
// that a call into JavaScript is possible, then arm wraps the callback in a new function and sets
// the timer. arm may leave an exception pending when it fails; callLater clears it.
bool arm(napi_env env, napi_ref setTimeoutRef, const char* name, napi_callback onTimer,
         double delayMs) {
  napi_value setTimeout = nullptr, global = nullptr, callback = nullptr, delay = nullptr;
  napi_value handle = nullptr, unref = nullptr;
  if (napi_get_reference_value(env, setTimeoutRef, &setTimeout) != napi_ok ||
      setTimeout == nullptr || napi_get_global(env, &global) != napi_ok ||
      napi_create_function(env, name, NAPI_AUTO_LENGTH, onTimer, nullptr, &callback) != napi_ok ||
      napi_create_double(env, delayMs, &delay) != napi_ok) {
    return false;
  }
  const napi_value args[] = {callback, delay};
  if (napi_call_function(env, global, setTimeout, 2, args, &handle) != napi_ok) return false;
  // In Node.js the handle is a Timeout object; unref() lets the process exit while it waits.
  napi_valuetype type = napi_undefined;
  // A handle that is no object, such as a browser's numeric id, has nothing to unref; the timer is
  // set, so this is success.
  if (napi_typeof(env, handle, &type) != napi_ok || type != napi_object) return true;
  if (napi_get_named_property(env, handle, "unref", &unref) != napi_ok) return false;
  if (napi_typeof(env, unref, &type) != napi_ok || type != napi_function) return true;
  return napi_call_function(env, handle, unref, 0, nullptr, nullptr) == napi_ok;
}

}  // namespace

void prepareCallLater(napi_env env) {
  // A failed registration step has thrown; that exception must reach the loader unchanged.
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok || pending) return;
  EnvData* data = envDataOf(env);
  napi_value global = nullptr, setTimeout = nullptr;
  napi_valuetype type = napi_undefined;
  // The initial count of 1 makes the reference strong, so the function outlives its replacement on
  // the global object.
  if (data == nullptr || napi_get_global(env, &global) != napi_ok ||
      napi_get_named_property(env, global, "setTimeout", &setTimeout) != napi_ok ||
      napi_typeof(env, setTimeout, &type) != napi_ok || type != napi_function ||
      napi_create_reference(env, setTimeout, 1, &data->setTimeout) != napi_ok) {
    // Null is what callLater tests: without a kept function it returns false.
    if (data != nullptr) data->setTimeout = nullptr;
    dropPendingException(env);
  }
}

bool callLater(napi_env env, const char* name, napi_callback callback, double delayMs) {
  EnvData* data = envDataOf(env);
  if (data == nullptr || data->setTimeout == nullptr) return false;
  bool pending = false;
  // Checked before arm, so the drop below can only discard an exception raised by arming, not the
  // caller's.
  if (napi_is_exception_pending(env, &pending) != napi_ok || pending) return false;
  if (arm(env, data->setTimeout, name, callback, delayMs)) return true;
  dropPendingException(env);
  return false;
}

}  // namespace argonite
