// Calling back later from the environment's own event loop.
#pragma once

#include <node_api.h>

namespace argonite {

// At registration: keeps this environment's `setTimeout`, so that a fake one installed later
// (by a test framework) cannot hold back what the module schedules.
void prepareCallLater(napi_env env);

// Calls `callback` once after `delayMs`, from an unref'd timer (it never keeps the process
// alive); false, with no exception left, if it cannot be armed or an exception is pending (no
// JavaScript can run then, and the exception must reach its caller unchanged).
bool callLater(napi_env env, const char* name, napi_callback callback, double delayMs);

}  // namespace argonite
