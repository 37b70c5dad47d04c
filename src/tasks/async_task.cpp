// Asynchronous calls waiting for memory: the environment's queue and its thread-safe function.
#include "tasks/async_task.h"

#include "module/env_data.h"

#ifdef ARGONITE_TEST_HOOKS
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#endif

namespace argonite {

// The environment's waiting calls (JavaScript thread only) and the way in for admissions.
struct CallQueue {
  napi_threadsafe_function admitted = nullptr;
  PendingCall* firstWaiting = nullptr;
  std::uint32_t waiting = 0;
  bool recheckArmed = false;
  bool ended = false;
};

namespace {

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

void link(CallQueue& queue, PendingCall& call) {
  call.queue = &queue;
  call.nextWaiting = queue.firstWaiting;
  if (queue.firstWaiting != nullptr) queue.firstWaiting->previousWaiting = &call;
  queue.firstWaiting = &call;
}

// A waiting call keeps the event loop alive, as queued work would.
void unlink(napi_env env, CallQueue& queue, PendingCall& call) {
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

// Frees a call that never reached its complete step; its Promise is settled already, or
// never will be (its environment ends).
void dropCall(napi_env env, PendingCall* call) {
  releaseClaimBlocks(*call);
  releaseClaimOutput(*call);
  if (env != nullptr) call->releaseTask(env, *call);
  *call->status = TaskStatus::Completed;
  call->destroy(call);
}

// The environment has ended: the task's references went with it, only native memory is left.
void dropCallWithoutEnv(PendingCall* call) {
  releaseClaimBlocks(*call);
  releaseClaimOutput(*call);
  call->destroy(call);
}

// A terminated worker's environment drains its in-flight work before its cleanup hooks run;
// an admission that arrives meanwhile must not start more. Such an environment runs no more
// JavaScript, and a property read, which might run a getter, says so.
bool ending(napi_env env) {
  napi_value global = nullptr, value = nullptr;
  return napi_get_global(env, &global) != napi_ok ||
         napi_get_named_property(env, global, "undefined", &value) != napi_ok;
}

// JavaScript thread, once admitted or refused (a refused call computes the error it gets).
void onAdmitted(napi_env env, napi_value, void*, void* data) {
  auto* call = static_cast<PendingCall*>(data);
  if (env == nullptr) {
    dropCallWithoutEnv(call);
    return;
  }
  unlink(env, *call->queue, *call);
  if (*call->status == TaskStatus::Aborted || ending(env)) {
    dropCall(env, call);
    return;
  }
  const napi_status status = call->queueWork(env, *call, nullptr);
  if (status == napi_ok) return;
  // Too late to throw: the Promise carries the failure.
  *call->status = TaskStatus::Aborted;
  napi_reject_deferred(env, call->deferred, toJsError(env, napiError(status)));
  dropCall(env, call);
}

// Any thread: brings the admission to the call's JavaScript thread.
void onDecided(MemoryClaim& claim) {
  auto* call = static_cast<PendingCall*>(&claim);
  if (napi_call_threadsafe_function(call->queue->admitted, call, napi_tsfn_nonblocking) ==
      napi_ok) {
    return;
  }
  // Its environment is ending and will not run it; what it holds of the budget comes back.
  // The record itself stays: its cells belong to that environment's thread.
  releaseClaimBlocks(*call);
  releaseClaimOutput(*call);
}

// The environment ends (a worker terminated, or the main thread where the host runs cleanup
// hooks at exit): its waiting calls leave the queue without computing.
void endCalls(void* data) {
  auto* queue = static_cast<CallQueue*>(data);
  queue->ended = true;
  while (PendingCall* call = queue->firstWaiting) {
    const bool wasWaiting = withdrawClaim(*call);
    unlink(nullptr, *queue, *call);
    // Admitted meanwhile: its admission is on its way and is dropped by the thread-safe
    // function as it closes.
    if (wasWaiting) dropCallWithoutEnv(call);
  }
  napi_release_threadsafe_function(queue->admitted, napi_tsfn_abort);
}

void freeQueue(void* data) {
  miDelete(static_cast<CallQueue*>(data));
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
  napi_unref_threadsafe_function(env, queue->admitted);
  if (napi_add_env_cleanup_hook(env, endCalls, queue) != napi_ok) {
    napi_release_threadsafe_function(queue->admitted, napi_tsfn_abort);
    miDelete(queue);
    return;
  }
  data->calls = queue;
  data->freeCalls = freeQueue;
}

Result<napi_value> startCall(napi_env env, PendingCall* call, napi_value promise) {
  EnvData* data = envDataOf(env);
  auto* queue = data != nullptr ? static_cast<CallQueue*>(data->calls) : nullptr;
  const bool mayWait = queue != nullptr && !queue->ended;
  call->decided = onDecided;
  call->queue = queue;
  if (claimMemory(*call, mayWait) == MemoryClaim::State::Waiting) {
    link(*queue, *call);
    if (queue->waiting++ == 0) napi_ref_threadsafe_function(env, queue->admitted);
    armRecheck(env, *queue);
    return promise;
  }
  const napi_status status = call->queueWork(env, *call, promise);
  if (status != napi_ok) {
    releaseClaimBlocks(*call);
    releaseClaimOutput(*call);
    call->releaseTask(env, *call);
    call->destroy(call);
    return napiError(status);
  }
  return promise;
}

void abortCall(napi_env env, PendingCall& call) {
  if (withdrawClaim(call)) {
    unlink(env, *call.queue, call);
    // Freed after the rejection, which still needs the deferred.
    return;
  }
  // Work already running cannot be cancelled; the complete step discards its result.
  if (call.work != nullptr) napi_cancel_async_work(env, call.work);
}

void finishAbortedCall(napi_env env, PendingCall& call) {
  if (call.state == MemoryClaim::State::Withdrawn) dropCall(env, &call);
}

#ifdef ARGONITE_TEST_HOOKS
// ARGONITE_TEST_HOLD_MS: the first admitted call waits that long before it computes.
void holdAdmittedCall() {
  static std::atomic<bool> held{false};
  const char* ms = std::getenv("ARGONITE_TEST_HOLD_MS");
  if (ms == nullptr || held.exchange(true)) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
}
#endif

}  // namespace argonite
