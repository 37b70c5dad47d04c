// One asynchronous call: queued work, its Promise and its cancellation.
#pragma once

#include <node_api.h>

#include <optional>

#include "base/result.h"
#include "module/block_area_release.h"
#include "module/js_error.h"
#include "module/napi_error.h"
#include "tasks/shared_cell.h"

namespace argonite {

// One queued call: handed to Node-API as the work's data, freed by the complete step.
// `Task` provides `Value`, `compute()` (worker thread, no Node-API), `convert(env, Value)` and
// `release(env)` (JavaScript thread).
template <class Task>
struct TaskRecord {
  Task task;
  Result<typename Task::Value> result{typename Task::Value{}};
  StatusCell status;
  napi_deferred deferred = nullptr;
  napi_async_work work = nullptr;
};

struct QueuedTask {
  napi_value promise = nullptr;
  napi_deferred deferred = nullptr;
  napi_async_work work = nullptr;
  StatusCell status;
};

template <class Task>
void executeTask(napi_env, void* data) {
  auto* record = static_cast<TaskRecord<Task>*>(data);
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
  record->task.release(env);
  napi_delete_async_work(env, record->work);
  *record->status = TaskStatus::Completed;
  miDelete(record);
  scheduleBlockAreaRelease(env);
}

// Creates the Promise and queues the task on the thread pool. The task is consumed either way.
template <class Task>
Result<QueuedTask> queueTask(napi_env env, Task task, std::optional<StatusCell> given) {
  auto fail = [&](napi_status status) -> Result<QueuedTask> {
    task.release(env);
    return napiError(status);
  };
  napi_value resourceName = nullptr;
  napi_status status = napi_get_undefined(env, &resourceName);
  if (status != napi_ok) return fail(status);
  QueuedTask queued;
  status = napi_create_promise(env, &queued.deferred, &queued.promise);
  if (status != napi_ok) return fail(status);

  auto* record = miNew<TaskRecord<Task>>();
  record->task = std::move(task);
  record->status = given ? std::move(*given) : StatusCell::make(TaskStatus::Pending);
  record->deferred = queued.deferred;
  auto discard = [&](napi_status failed) -> Result<QueuedTask> {
    record->task.release(env);
    miDelete(record);
    return napiError(failed);
  };
  status = napi_create_async_work(env, queued.promise, resourceName, executeTask<Task>,
                                  completeTask<Task>, record, &record->work);
  if (status != napi_ok) return discard(status);
  status = napi_queue_async_work(env, record->work);
  if (status != napi_ok) {
    napi_delete_async_work(env, record->work);
    return discard(status);
  }
  queued.work = record->work;
  queued.status = record->status;
  return queued;
}

}  // namespace argonite
