// Giving idle pooled block areas back, from the event loop.
#pragma once

#include <node_api.h>

namespace argonite {

// Pooled block areas go back to the system once idle, from a timer of the environment's own
// event loop: a process that stops hashing shrinks within about two seconds. The timer is
// unref'd, so it never keeps a process alive.

// At registration: keeps this environment's `setTimeout` (a fake one installed later by a
// test framework cannot hold the memory back) and frees idle areas when it ends.
void prepareBlockAreaRelease(napi_env env);

// After a computation: arms the timer unless it is armed or nothing is pooled. Failures are
// ignored (the next computation frees what has been idle meanwhile) and leave no exception.
void scheduleBlockAreaRelease(napi_env env);

}  // namespace argonite
