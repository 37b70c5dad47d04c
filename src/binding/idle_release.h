// Giving idle pooled block areas back, from the event loop.
#pragma once

#include <node_api.h>

namespace argonite {

// Pooled block areas go back to the system once idle, from a timer of the environment's event
// loop (call_later.h): a process that stops hashing shrinks within about two seconds (four for
// areas of kLargeBlockAreaBytes and more).

// At registration: frees the idle areas when the environment ends.
void prepareBlockAreaRelease(napi_env env);

// After a computation: arms the timer unless it is armed or nothing is pooled. Failures are
// ignored (the next computation frees what has been idle meanwhile) and leave no exception.
void scheduleBlockAreaRelease(napi_env env);

}  // namespace argonite
