// One asynchronous call: its claim on memory, its queued work, its Promise, its cancellation.
#pragma once

#include <node_api.h>

#include <optional>

#include "argon2/block_budget.h"
#include "base/result.h"
#include "module/block_area_release.h"
#include "module/js_error.h"
#include "module/napi_error.h"
#include "tasks/shared_cell.h"

namespace argonite {

struct CallQueue;

// A call from its export to the end of its complete step. It claims its memory first (one
// queue for every call of the process, sync or async: block_budget.h); only once admitted is
// it queued as async work, so a call that waits holds no thread of the pool. The admission
// comes from whichever thread gave the memory back; the environment's thread-safe function
// (one per environment, made at registration) brings it to the JavaScript thread, which
// queues the work. A call that waits can be let go at once: by its signal, or with its
// environment.
struct PendingCall : MemoryClaim {
  CallQueue* queue = nullptr;
  PendingCall* previousWaiting = nullptr;
  PendingCall* nextWaiting = nullptr;
  StatusCell status;
  napi_deferred deferred = nullptr;
  napi_async_work work = nullptr;

  // What differs by task type (no virtual functions: the WebAssembly build has no C++
  // runtime). JavaScript thread: napi_create_async_work (`resource` may be null) and
  // napi_queue_async_work; releasing what the task holds of JavaScript's. Any thread: freeing.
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

// One queued call: handed to Node-API as the work's data, freed by the complete step.
// `Task` provides `Value`, `compute()` (worker thread, no Node-API), `convert(env, Value)` and
// `release(env)` (JavaScript thread).
template <class Task>
struct TaskRecord : PendingCall {
  Task task;
  Result<typename Task::Value> result{typename Task::Value{}};

  static napi_status queue(napi_env env, PendingCall& call, napi_value resource);
  static void release(napi_env env, PendingCall& call) {
    static_cast<TaskRecord&>(call).task.release(env);
  }
  static void destroyRecord(PendingCall* call) { miDelete(static_cast<TaskRecord*>(call)); }
};

template <class Task>
void executeTask(napi_env, void* data);

#ifdef ARGONITE_TEST_HOOKS
// Test builds only: holds an admitted call before its computation touches any memory.
void holdAdmittedCall();
#endif

template <class Task>
void executeTask(napi_env, void* data) {
  auto* record = static_cast<TaskRecord<Task>*>(data);
#ifdef ARGONITE_TEST_HOOKS
  holdAdmittedCall();
#endif
  ComputeUnderClaim claimed(*record);
  record->result = record->task.compute();
}

template <class Task>
void completeTask(napi_env env, napi_status status, void* data) {
  auto* record = static_cast<TaskRecord<Task>*>(data);
  Result<typename Task::Value> result = std::move(record->result);
  napi_deferred deferred = record->deferred;

  // An aborted call was rejected by its abort handler already.
  const bool aborted = status == napi_cancelled || *record->status == TaskStatus::Aborted;
  if (!aborted) {
    if (status != napi_ok) {
      napi_reject_deferred(env, deferred, toJsError(env, napiError(status)));
    } else if (!result) {
      napi_reject_deferred(env, deferred, toJsError(env, std::move(result).error()));
    } else {
      Result<napi_value> value = Task::convert(env, std::move(result).value());
      if (value) {
        napi_resolve_deferred(env, deferred, value.value());
      } else {
        napi_reject_deferred(env, deferred, toJsError(env, std::move(value).error()));
      }
    }
  }
  // The output is JavaScript's now, or freed with the result.
  result = typename Task::Value{};
  releaseClaimOutput(*record);
  record->task.release(env);
  napi_delete_async_work(env, record->work);
  *record->status = TaskStatus::Completed;
  miDelete(record);
  scheduleBlockAreaRelease(env);
}

template <class Task>
napi_status TaskRecord<Task>::queue(napi_env env, PendingCall& call, napi_value resource) {
  napi_value resourceName = nullptr;
  napi_status status = napi_get_undefined(env, &resourceName);
  if (status != napi_ok) return status;
  status = napi_create_async_work(env, resource, resourceName, executeTask<Task>,
                                  completeTask<Task>, &call, &call.work);
  if (status != napi_ok) return status;
  status = napi_queue_async_work(env, call.work);
  if (status != napi_ok) {
    napi_delete_async_work(env, call.work);
    call.work = nullptr;
  }
  return status;
}

// A new record for the task, with the call's status cell (the signal's, or a new one).
template <class Task>
TaskRecord<Task>* makeRecord(Task task, std::optional<StatusCell> given) {
  auto* record = miNew<TaskRecord<Task>>();
  record->queueWork = TaskRecord<Task>::queue;
  record->releaseTask = TaskRecord<Task>::release;
  record->destroy = TaskRecord<Task>::destroyRecord;
  record->task = std::move(task);
  record->status = given ? std::move(*given) : StatusCell::make(TaskStatus::Pending);
  return record;
}

}  // namespace argonite
