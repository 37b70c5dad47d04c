// Asynchronous calls: queued as work, their memory claimed on the pool thread, sent back to
// wait for memory without holding the thread, admitted through the environment's door, and
// released in one place.
#include "binding/async_call.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "base/memory.h"
#include "binding/call_later.h"
#include "binding/env_data.h"
#include "binding/idle_release.h"
#include "binding/js_error.h"

#ifdef ARGONITE_TEST_HOOKS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#endif

namespace argonite {

#ifdef ARGONITE_TEST_HOOKS
namespace {

bool exists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file != nullptr) std::fclose(file);
  return file != nullptr;
}

void makeFile(const std::string& path) {
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) std::fclose(file);
}

// Waits at most 10 s for the test to make `path`; whether it did.
bool waitForFile(const std::string& path) {
  for (int k = 0; k < 1000 && !exists(path); ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return exists(path);
}

// ARGONITE_TEST_HOLD_UNTIL=PATH: every call that starts to wait for memory makes
// PATH.waiting-N (N counting from 1), so that a test knows it is waiting.
void markWaitingCall() {
  const char* until = std::getenv("ARGONITE_TEST_HOLD_UNTIL");
  if (until == nullptr) return;
  static std::atomic<int> waiting{0};
  makeFile(std::string(until) + ".waiting-" + std::to_string(++waiting));
}

// ARGONITE_TEST_HANDOVER_FILES=PATH: an admission decided on another thread is held before it
// is handed over; the hook makes PATH.held, then waits (at most 10 s) for the test to make
// PATH.go.
void holdHandOver() {
  const char* base = std::getenv("ARGONITE_TEST_HANDOVER_FILES");
  if (base == nullptr) return;
  makeFile(std::string(base) + ".held");
  waitForFile(std::string(base) + ".go");
}

}  // namespace
#endif

// The way in for admissions, from any thread. The thread-safe function goes with its
// environment, while an admission decided just before may still be on its way from another
// thread: the door closes (under its lock) before the function is released, and a hand-over
// reaches the function only through the open door. The door itself lives until the queue and
// every call that may still be handed over have let go of it.
struct AdmissionDoor {
  std::mutex mutex;
  napi_threadsafe_function admitted = nullptr;
  bool open = true;
  std::atomic<std::uint32_t> holders{1};
};

namespace {

void holdDoor(AdmissionDoor* door) {
  door->holders.fetch_add(1, std::memory_order_relaxed);
}

void letGoOfDoor(AdmissionDoor* door) {
  if (door->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) miDelete(door);
}

// From then on every hand-over finds the door shut, and none is inside.
void closeDoor(AdmissionDoor& door) {
  {
    const std::lock_guard<std::mutex> lock(door.mutex);
    if (!door.open) return;
    door.open = false;
  }
  napi_release_threadsafe_function(door.admitted, napi_tsfn_abort);
}

}  // namespace

// The environment's waiting calls (JavaScript thread only) and the way in for admissions.
struct CallQueue {
  AdmissionDoor* door = nullptr;
  napi_threadsafe_function admitted = nullptr;
  AsyncCall* firstWaiting = nullptr;
  std::uint32_t waiting = 0;
  bool recheckArmed = false;
  bool ended = false;
};

Error memoryBusyError() {
  return makeError(Status::GenericFailure, "memory is busy, try again later");
}

namespace {

// ---- The one release: every call ends here, on its JavaScript thread, or without its
// environment once that has ended (its references went with it; only native memory is left).

// Its memory goes back with its lease, as it is freed.
void releaseCall(napi_env env, AsyncCall* call) {
  untieSignal(env, call->signal);
  call->ops->releaseInputs(env, *call);
  if (call->work != nullptr) napi_delete_async_work(env, call->work);
  call->ops->destroy(call);
  scheduleBlockAreaRelease(env);
}

void releaseCallWithoutEnv(AsyncCall* call) {
  call->ops->destroy(call);
}

void reject(napi_env env, AsyncCall& call, Error error) {
  napi_reject_deferred(env, call.deferred, toJsError(env, std::move(error)));
}

// ---- The environment's queue of waiting calls.

// While calls wait, the limit is read again now and then: a raised limit, or memory the
// application gave back, admits them without a release to announce it.
napi_value onRecheck(napi_env env, napi_callback_info);

void armRecheck(napi_env env, CallQueue& queue) {
  if (queue.recheckArmed) return;
  queue.recheckArmed =
      callLater(env, "recheckMemory", onRecheck, static_cast<double>(kRecheckInterval.count()));
}

napi_value onRecheck(napi_env env, napi_callback_info) {
  EnvData* data = envDataOf(env);
  auto* queue = data != nullptr ? static_cast<CallQueue*>(data->calls) : nullptr;
  if (queue == nullptr) return nullptr;
  queue->recheckArmed = false;
  if (queue->waiting == 0 || queue->ended) return nullptr;
  recheckWaitingClaims();
  if (queue->waiting > 0) armRecheck(env, *queue);
  return nullptr;
}

// A waiting call keeps the event loop alive, as queued work would.
void link(napi_env env, CallQueue& queue, AsyncCall& call) {
  call.nextWaiting = queue.firstWaiting;
  if (queue.firstWaiting != nullptr) queue.firstWaiting->previousWaiting = &call;
  queue.firstWaiting = &call;
  if (queue.waiting++ == 0) napi_ref_threadsafe_function(env, queue.admitted);
}

void unlink(napi_env env, CallQueue& queue, AsyncCall& call) {
  if (call.previousWaiting != nullptr) {
    call.previousWaiting->nextWaiting = call.nextWaiting;
  } else {
    queue.firstWaiting = call.nextWaiting;
  }
  if (call.nextWaiting != nullptr) call.nextWaiting->previousWaiting = call.previousWaiting;
  call.previousWaiting = call.nextWaiting = nullptr;
  if (--queue.waiting == 0 && env != nullptr && !queue.ended) {
    napi_unref_threadsafe_function(env, queue.admitted);
  }
}

// A terminated worker's environment drains its in-flight work before its cleanup hooks run;
// what completes meanwhile must not start more. Such an environment runs no more JavaScript,
// and a property read, which might run a getter, says so.
bool ending(napi_env env) {
  napi_value global = nullptr, value = nullptr;
  return napi_get_global(env, &global) != napi_ok ||
         napi_get_named_property(env, global, "undefined", &value) != napi_ok;
}

// ---- The work: queued, computed on a pool thread, completed on the JavaScript thread.

void execute(napi_env, void* data) {
  auto* call = static_cast<AsyncCall*>(data);
  // Claimed here, never while the work only waits for a thread. Memory that other calls hold
  // sends the call back; memory that can never be had fails its computation.
  if (!call->lease.admitted() && claimMemory(*call, false) == MemoryClaim::State::Busy) {
    call->sentBack = true;
    return;
  }
#ifdef ARGONITE_TEST_HOOKS
  holdAdmittedCall();
#endif
  call->ops->compute(*call);
}

void complete(napi_env env, napi_status status, void* data);

// Queues the call's work (`resource` may be null); false with the call untouched on failure.
napi_status queueWork(napi_env env, AsyncCall& call, napi_value resource) {
  napi_value resourceName = nullptr;
  napi_status status = napi_get_undefined(env, &resourceName);
  if (status == napi_ok) {
    status = napi_create_async_work(env, resource, resourceName, execute, complete, &call,
                                    &call.work);
  }
  if (status == napi_ok) status = napi_queue_async_work(env, call.work);
  if (status != napi_ok && call.work != nullptr) {
    napi_delete_async_work(env, call.work);
    call.work = nullptr;
  }
  return status;
}

// Queued again once admitted; too late to throw, so the Promise carries a failure.
void requeue(napi_env env, AsyncCall& call) {
  call.stage = CallState::Queued;
  if (const napi_status status = queueWork(env, call, nullptr); status != napi_ok) {
    reject(env, call, napiError(status));
    releaseCall(env, &call);
  }
}

// Sent back by its thread: the call claims again, now able to wait.
void waitForMemory(napi_env env, AsyncCall& call) {
  EnvData* data = envDataOf(env);
  auto* queue = data != nullptr ? static_cast<CallQueue*>(data->calls) : nullptr;
  if (queue == nullptr || queue->ended) {
    reject(env, call, memoryBusyError());
    releaseCall(env, &call);
    return;
  }
  call.queue = queue;
  // Held before the claim: once it waits, another thread may decide it at any moment.
  call.door = queue->door;
  holdDoor(call.door);
  if (claimMemory(call, true) == MemoryClaim::State::Waiting) {
    call.stage = CallState::Waiting;
    link(env, *queue, call);
    armRecheck(env, *queue);
#ifdef ARGONITE_TEST_HOOKS
    markWaitingCall();
#endif
    return;
  }
  letGoOfDoor(std::exchange(call.door, nullptr));
  // Admitted, or refused for good (its computation then fails where it takes the memory).
  requeue(env, call);
}

void complete(napi_env env, napi_status status, void* data) {
  auto* call = static_cast<AsyncCall*>(data);
  napi_delete_async_work(env, call->work);
  call->work = nullptr;
  // An aborted call was rejected by its abort handler already; work cancelled before it
  // started never computed.
  if (call->stage == CallState::Aborted || status == napi_cancelled) {
    releaseCall(env, call);
    return;
  }
  if (status != napi_ok) {
    reject(env, *call, napiError(status));
  } else if (std::exchange(call->sentBack, false)) {
    if (!ending(env)) {
      waitForMemory(env, *call);
      return;
    }
  } else {
    call->ops->settle(env, *call);
  }
  releaseCall(env, call);
}

// ---- Admissions, from whichever thread gave memory back.

// JavaScript thread, once admitted or refused (a refused call computes the error it gets).
void onAdmitted(napi_env env, napi_value, void*, void* data) {
  auto* call = static_cast<AsyncCall*>(data);
  if (env == nullptr) {
    releaseCallWithoutEnv(call);
    return;
  }
  unlink(env, *call->queue, *call);
  if (call->stage == CallState::Aborted || ending(env)) {
    releaseCall(env, call);
    return;
  }
  requeue(env, *call);
}

// Any thread: brings the admission to the call's JavaScript thread.
void onDecided(MemoryClaim& claim) {
  auto* call = static_cast<AsyncCall*>(&claim);
#ifdef ARGONITE_TEST_HOOKS
  holdHandOver();
#endif
  AdmissionDoor* const door = std::exchange(call->door, nullptr);
  bool handed = false;
  bool closed = false;
  {
    const std::lock_guard<std::mutex> lock(door->mutex);
    closed = !door->open;
    // Once handed over, the call is its JavaScript thread's (released there, or as the
    // function closes): not touched here again.
    if (!closed) {
      handed = napi_call_threadsafe_function(door->admitted, call, napi_tsfn_nonblocking) ==
               napi_ok;
    }
  }
  if (!handed) {
    // What it holds of the budget comes back.
    call->lease = MemoryLease{};
    // Its environment has ended and let go of it already (its thread runs no more): the
    // call is freed here. Refused by an open function, it stays, known to its thread.
    if (closed) call->ops->destroy(call);
  }
  letGoOfDoor(door);
}

// The environment ends (a worker terminated, or the main thread where the host runs cleanup
// hooks at exit): its waiting calls leave the queue without computing.
void endCalls(void* data) {
  auto* queue = static_cast<CallQueue*>(data);
  queue->ended = true;
  while (AsyncCall* call = queue->firstWaiting) {
    const bool wasWaiting = withdrawClaim(*call);
    unlink(nullptr, *queue, *call);
    // Decided meanwhile: its admission is on its way; handed over before the door closes,
    // it is released by the thread-safe function as it closes, else where it finds the door
    // shut.
    if (wasWaiting) {
      letGoOfDoor(std::exchange(call->door, nullptr));
      releaseCallWithoutEnv(call);
    }
  }
  closeDoor(*queue->door);
}

void freeQueue(void* data) {
  auto* queue = static_cast<CallQueue*>(data);
  closeDoor(*queue->door);
  letGoOfDoor(queue->door);
  miDelete(queue);
}

}  // namespace

void prepareCalls(napi_env env) {
  EnvData* data = envDataOf(env);
  if (data == nullptr) return;
  auto* queue = miNew<CallQueue>();
  napi_value name = nullptr;
  if (napi_create_string_utf8(env, "argonite", NAPI_AUTO_LENGTH, &name) != napi_ok ||
      napi_create_threadsafe_function(env, nullptr, nullptr, name, 0, 1, nullptr, nullptr, queue,
                                      onAdmitted, &queue->admitted) != napi_ok) {
    miDelete(queue);
    return;
  }
  queue->door = miNew<AdmissionDoor>();
  queue->door->admitted = queue->admitted;
  napi_unref_threadsafe_function(env, queue->admitted);
  if (napi_add_env_cleanup_hook(env, endCalls, queue) != napi_ok) {
    closeDoor(*queue->door);
    letGoOfDoor(queue->door);
    miDelete(queue);
    return;
  }
  data->calls = queue;
  data->freeCalls = freeQueue;
}

Result<napi_value> startCall(napi_env env, AsyncCall* call, napi_value promise) {
  call->decided = onDecided;
  call->stage = CallState::Queued;
  if (const napi_status status = queueWork(env, *call, promise); status != napi_ok) {
    releaseCall(env, call);
    return napiError(status);
  }
  return promise;
}

void abortCall(napi_env env, AsyncCall& call) {
  if (call.stage == CallState::Aborted) return;
  // Work already running cannot be cancelled; the complete step discards its result.
  if (call.stage == CallState::Queued) napi_cancel_async_work(env, call.work);
  // A waiting call decided meanwhile is released where its admission arrives.
  const bool withdrawn = call.stage == CallState::Waiting && withdrawClaim(call);
  call.stage = CallState::Aborted;
  reject(env, call, makeError(Status::Cancelled, "AbortError"));
  if (withdrawn) {
    unlink(env, *call.queue, call);
    letGoOfDoor(std::exchange(call.door, nullptr));
    releaseCall(env, &call);
    return;
  }
  // Settled: what it put on the signal comes off now, before the call itself is released.
  untieSignal(env, call.signal);
}

#ifdef ARGONITE_TEST_HOOKS
// ARGONITE_TEST_HOLD_MS: the first admitted call waits that long before it computes.
// ARGONITE_TEST_HOLD_UNTIL=PATH: every admitted call makes PATH.held-N (N counting from 1),
// then waits (at most 10 s, then makes PATH.expired) until PATH exists.
void holdAdmittedCall() {
  if (const char* until = std::getenv("ARGONITE_TEST_HOLD_UNTIL")) {
    static std::atomic<int> held{0};
    makeFile(std::string(until) + ".held-" + std::to_string(++held));
    // Let go by the bound, not by the test: what the test sees next is no longer "while held".
    if (!waitForFile(until)) makeFile(std::string(until) + ".expired");
  }
  static std::atomic<bool> held{false};
  const char* ms = std::getenv("ARGONITE_TEST_HOLD_MS");
  if (ms == nullptr || held.exchange(true)) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
}
#endif

}  // namespace argonite
