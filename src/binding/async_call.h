// One asynchronous call from its export to its release: its one state, its claim on memory,
// what it holds of JavaScript's, and the environment's queue of calls waiting for memory.
#pragma once

#include <node_api.h>

#include <cstdint>

#include "base/result.h"
#include "binding/signal.h"
#include "blocks/block_memory.h"

namespace argonite {

struct CallQueue;
struct AdmissionDoor;

// Where one asynchronous call is (the JavaScript thread's). The call is queued as async work at
// once, claiming nothing: it claims its memory on the thread that takes it up. Memory it cannot
// have at once (others hold it) sends it back without computing: it waits in the memory queue
// (one for every call of the process, sync or async, in order of arrival: block_memory.h),
// holding no thread, and is queued again once admitted, with its memory. So only calls on a
// thread hold memory, and those admitted after a wait, which keep their turn.
enum class CallState : std::uint8_t {
  Queued,   // its work is queued or on a thread; claimed nothing yet, or admitted after a wait
  Waiting,  // sent back by its thread: its claim waits in the memory queue; no work, no thread
  Aborted,  // rejected through its signal; its work's complete step, or its admission, frees it
};

struct AsyncCall;

// What differs by operation (async_job.h; no virtual functions: the WebAssembly build has no
// C++ runtime).
struct AsyncCallOps {
  void (*compute)(AsyncCall& call);             // a pool thread; no Node-API
  void (*settle)(napi_env env, AsyncCall& call);  // resolves or rejects with the result
  void (*releaseInputs)(napi_env env, AsyncCall& call);  // what the inputs hold of JavaScript's
  void (*destroy)(AsyncCall* call);             // any thread
};

struct AsyncCall : MemoryClaim {
  const AsyncCallOps* ops = nullptr;
  CallState stage = CallState::Queued;
  // Over the call's own claim; admitted while it waited, it computes at once. What it holds
  // goes back when the call is freed, if not before.
  MemoryLease lease = MemoryLease::over(*this);
  bool sentBack = false;  // the thread's: the memory was busy and nothing was computed
  napi_deferred deferred = nullptr;
  napi_async_work work = nullptr;
  SignalTie signal;  // empty without a signal
  // While it waits: its environment's queue, and the door its admission comes through.
  CallQueue* queue = nullptr;
  AdmissionDoor* door = nullptr;
  AsyncCall* previousWaiting = nullptr;
  AsyncCall* nextWaiting = nullptr;
};

// Made at registration, for the environment's calls; freed with it. Without it (a failed
// thread-safe function) calls never wait: one that finds the memory busy is refused as busy.
void prepareCalls(napi_env env);

// Queues the call. Takes it over; on failure (thrown by the export) it is released.
Result<napi_value> startCall(napi_env env, AsyncCall* call, napi_value promise);

// The signal's abort: the Promise is rejected at once; a waiting call is released now, one on
// its way when its work completes or its admission arrives. Nothing once it has settled.
void abortCall(napi_env env, AsyncCall& call);

// The error of a call turned away because the memory it needs is in use now.
Error memoryBusyError();

#ifdef ARGONITE_TEST_HOOKS
// Test builds only: holds an admitted call before its computation touches any memory.
void holdAdmittedCall();
#endif

}  // namespace argonite
