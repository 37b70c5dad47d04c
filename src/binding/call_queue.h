// One asynchronous call from its export to its complete step: its claim on memory, the
// environment's queue of waiting calls, its cancellation.
#pragma once

#include <node_api.h>

#include "base/result.h"
#include "binding/shared_cell.h"
#include "binding/signal.h"
#include "blocks/block_memory.h"

namespace argonite {

struct CallQueue;
struct AdmissionDoor;

// A call from its export to the end of its complete step. It claims its memory first (one
// queue for every call of the process, sync or async: blocks/block_memory.h); only once
// admitted is it queued as async work, so a call that waits holds no thread of the pool. The
// admission comes from whichever thread gave the memory back; the environment's thread-safe
// function (one per environment, made at registration) brings it to the JavaScript thread,
// which queues the work. A call that waits can be let go at once: by its signal, or with its
// environment.
struct PendingCall : MemoryClaim {
  CallQueue* queue = nullptr;
  AdmissionDoor* door = nullptr;  // held while it waits: what its admission comes through
  PendingCall* previousWaiting = nullptr;
  PendingCall* nextWaiting = nullptr;
  StatusCell status;
  SignalTie signal;  // empty without a signal
  napi_deferred deferred = nullptr;
  napi_async_work work = nullptr;

  // What differs by operation (async_driver.h; no virtual functions: the WebAssembly build
  // has no C++ runtime). JavaScript thread: napi_create_async_work (`resource` may be null) and
  // napi_queue_async_work; releasing what the call holds of JavaScript's (its signal
  // included). Any thread: freeing.
  napi_status (*queueWork)(napi_env env, PendingCall& call, napi_value resource) = nullptr;
  void (*releaseTask)(napi_env env, PendingCall& call) = nullptr;
  void (*destroy)(PendingCall* call) = nullptr;
};

// Made at registration, for the environment's calls; freed with it. Without it (a failed
// thread-safe function) calls never wait: one that does not fit now is refused.
void prepareCalls(napi_env env);

// Claims the call's memory, then queues it now or once admitted. Takes the call over; on
// failure (thrown by the export) it is freed.
Result<napi_value> startCall(napi_env env, PendingCall* call, napi_value promise);

// The abort handler's part, before it rejects the Promise: a waiting call leaves the queue, a
// queued one is cancelled if it has not started. After the rejection, finishAbortedCall frees
// a call that left the queue (it has no complete step).
void abortCall(napi_env env, PendingCall& call);
void finishAbortedCall(napi_env env, PendingCall& call);

#ifdef ARGONITE_TEST_HOOKS
// Test builds only: holds an admitted call before its computation touches any memory.
void holdAdmittedCall();
#endif

}  // namespace argonite
