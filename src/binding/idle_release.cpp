// Giving idle pooled block areas back: the environment's unref'd release timer.
#include "binding/idle_release.h"

#include <chrono>

#include "base/memory.h"
#include "binding/env_data.h"
#include "binding/js_error.h"
#include "blocks/block_memory.h"

namespace argonite {
namespace {

// Slightly after the idle time, so the area pooled just before arming is due when it fires.
constexpr double kDelayMs = static_cast<double>(kBlockAreaIdleTime.count()) + 100;

napi_value onTimer(napi_env env, napi_callback_info) {
  EnvData* data = envDataOf(env);
  if (data != nullptr) data->releaseArmed = false;
  if (releaseDueBlockAreas() > 0) scheduleBlockAreaRelease(env);
  return nullptr;
}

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
  if (napi_typeof(env, handle, &type) != napi_ok || type != napi_object) return true;
  if (napi_get_named_property(env, handle, "unref", &unref) != napi_ok) return false;
  if (napi_typeof(env, unref, &type) != napi_ok || type != napi_function) return true;
  return napi_call_function(env, handle, unref, 0, nullptr, nullptr) == napi_ok;
}

void releaseAtTeardown(void* /* the load's napi_env */) {
  releaseIdleBlockAreas({});
}

}  // namespace

void prepareBlockAreaRelease(napi_env env) {
  // Node refuses a hook registered twice with the same argument, and a second load into the
  // same environment (the require cache cleared) registers again: each load's own napi_env
  // tells them apart.
  napi_add_env_cleanup_hook(env, releaseAtTeardown, env);
  // A failed registration step has thrown; that exception must reach the loader unchanged.
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok || pending) return;
  napi_value global = nullptr, setTimeout = nullptr;
  napi_valuetype type = napi_undefined;
  if (napi_get_global(env, &global) != napi_ok ||
      napi_get_named_property(env, global, "setTimeout", &setTimeout) != napi_ok ||
      napi_typeof(env, setTimeout, &type) != napi_ok || type != napi_function) {
    dropPendingException(env);
    return;
  }
  EnvData* data = envDataOf(env);
  if (data == nullptr || napi_create_reference(env, setTimeout, 1, &data->setTimeout) != napi_ok) {
    if (data != nullptr) data->setTimeout = nullptr;
  }
}

void scheduleBlockAreaRelease(napi_env env) {
  EnvData* data = envDataOf(env);
  if (data == nullptr || data->setTimeout == nullptr || data->releaseArmed ||
      pooledBlockAreaCount() == 0) {
    return;
  }
  // With an exception pending no JavaScript can run, and a thrown error must stay as it is.
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok || pending) return;
  if (arm(env, data->setTimeout, "releaseBlockAreas", onTimer, kDelayMs)) {
    data->releaseArmed = true;
  } else {
    dropPendingException(env);
  }
}

bool callLater(napi_env env, const char* name, napi_callback callback, double delayMs) {
  EnvData* data = envDataOf(env);
  if (data == nullptr || data->setTimeout == nullptr) return false;
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok || pending) return false;
  if (arm(env, data->setTimeout, name, callback, delayMs)) return true;
  dropPendingException(env);
  return false;
}

}  // namespace argonite
