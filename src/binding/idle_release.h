// Giving idle pooled block areas back, from the event loop.
#pragma once

#include <node_api.h>

namespace argonite {

// Pooled block areas go back to the system once idle, from a timer of the environment's own
// event loop: a process that stops hashing shrinks within about two seconds (four for areas
// of kLargeBlockAreaBytes and more). The timer is unref'd, so it never keeps a process alive.

// At registration: keeps this environment's `setTimeout` (a fake one installed later by a
// test framework cannot hold the memory back) and frees idle areas when it ends.
void prepareBlockAreaRelease(napi_env env);

// After a computation: arms the timer unless it is armed or nothing is pooled. Failures are
// ignored (the next computation frees what has been idle meanwhile) and leave no exception.
void scheduleBlockAreaRelease(napi_env env);

// Calls `callback` once after `delayMs`, from an unref'd timer of the environment's event
// loop; false (and no exception left) if it cannot be armed.
bool callLater(napi_env env, const char* name, napi_callback callback, double delayMs);

}  // namespace argonite
