// The asynchronous driver: an operation run on the thread pool once its memory is admitted,
// behind a Promise, with an optional AbortSignal.
#pragma once

#include <node_api.h>

#include <optional>

#include "base/result.h"
#include "binding/arguments.h"
#include "binding/call_queue.h"
#include "binding/idle_release.h"
#include "binding/js_error.h"
#include "binding/signal.h"
#include "blocks/block_memory.h"

namespace argonite {

// One call of `Op`: handed to Node-API as the work's data, freed by the complete step (or
// where it leaves the queue without computing).
template <class Op>
struct TaskRecord : PendingCall {
  typename Op::Inputs inputs;
  Result<typename Op::Value> result{typename Op::Value{}};

  static napi_status queue(napi_env env, PendingCall& call, napi_value resource);
  static void release(napi_env env, PendingCall& call) {
    untieSignal(env, call.signal);
    Op::release(env, static_cast<TaskRecord&>(call).inputs);
  }
  static void destroyRecord(PendingCall* call) { miDelete(static_cast<TaskRecord*>(call)); }
};

// Worker thread: no Node-API.
template <class Op>
void executeTask(napi_env, void* data) {
  auto* record = static_cast<TaskRecord<Op>*>(data);
#ifdef ARGONITE_TEST_HOOKS
  holdAdmittedCall();
#endif
  ComputeUnderClaim claimed(*record);
  record->result = Op::compute(record->inputs);
}

template <class Op>
void completeTask(napi_env env, napi_status status, void* data) {
  auto* record = static_cast<TaskRecord<Op>*>(data);
  Result<typename Op::Value> result = std::move(record->result);
  napi_deferred deferred = record->deferred;

  // An aborted call was rejected by its abort handler already.
  const bool aborted = status == napi_cancelled || *record->status == TaskStatus::Aborted;
  if (!aborted) {
    if (status != napi_ok) {
      napi_reject_deferred(env, deferred, toJsError(env, napiError(status)));
    } else if (!result) {
      napi_reject_deferred(env, deferred, toJsError(env, std::move(result).error()));
    } else {
      Result<napi_value> value = Op::convert(env, std::move(result).value());
      if (value) {
        napi_resolve_deferred(env, deferred, value.value());
      } else {
        napi_reject_deferred(env, deferred, toJsError(env, std::move(value).error()));
      }
    }
  }
  // The output is JavaScript's now, or freed with the result. Work cancelled before it started
  // never computed, and holds its blocks still.
  result = typename Op::Value{};
  releaseClaimBlocks(*record);
  releaseClaimOutput(*record);
  TaskRecord<Op>::release(env, *record);
  napi_delete_async_work(env, record->work);
  *record->status = TaskStatus::Completed;
  miDelete(record);
  scheduleBlockAreaRelease(env);
}

template <class Op>
napi_status TaskRecord<Op>::queue(napi_env env, PendingCall& call, napi_value resource) {
  napi_value resourceName = nullptr;
  napi_status status = napi_get_undefined(env, &resourceName);
  if (status != napi_ok) return status;
  status = napi_create_async_work(env, resource, resourceName, executeTask<Op>,
                                  completeTask<Op>, &call, &call.work);
  if (status != napi_ok) return status;
  status = napi_queue_async_work(env, call.work);
  if (status != napi_ok) {
    napi_delete_async_work(env, call.work);
    call.work = nullptr;
  }
  return status;
}

// Claims the call's memory and queues it now or once admitted; its signal's handler reaches it
// from then on. A call aborted before it began computes nothing.
template <class Op>
Result<napi_value> startTask(napi_env env, typename Op::Inputs inputs, SignalArgument argument) {
  if (argument.aborted) {
    Op::release(env, inputs);
    return rejectAsAborted(env);
  }
  napi_value promise = nullptr;
  napi_deferred deferred = nullptr;
  napi_status status = napi_create_promise(env, &deferred, &promise);
  if (status != napi_ok) {
    Op::release(env, inputs);
    if (argument.tie) untieSignal(env, *argument.tie);
    return napiError(status);
  }
  auto* record = miNew<TaskRecord<Op>>();
  record->queueWork = TaskRecord<Op>::queue;
  record->releaseTask = TaskRecord<Op>::release;
  record->destroy = TaskRecord<Op>::destroyRecord;
  record->inputs = std::move(inputs);
  record->status = StatusCell::make(TaskStatus::Pending);
  record->deferred = deferred;
  if (argument.tie) {
    record->signal = std::move(*argument.tie);
    *record->signal.call = record;
  }
  record->blockBytes = Op::blockBytes(record->inputs);
  record->outputBytes = Op::outputBytes(record->inputs);
  return startCall(env, record, promise);
}

// Argument errors, the signal's included, are thrown: no Promise exists yet.
template <class Op>
Result<napi_value> runAsyncCall(napi_env env, napi_callback_info info) {
  napi_value args[Op::kArguments + 1];
  if (Outcome fetched = fetchArguments(env, info, Op::kArguments + 1, args); !fetched) {
    return std::move(fetched).error();
  }
  Result<typename Op::Inputs> read = Op::read(env, args);
  if (!read) return std::move(read).error();
  typename Op::Inputs& inputs = read.value();
  Result<SignalArgument> signal = readSignal(env, args[Op::kArguments]);
  if (!signal) {
    Op::release(env, inputs);
    return std::move(signal).error();
  }
  if (Outcome prepared = Op::prepare(inputs); !prepared) {
    Op::release(env, inputs);
    if (signal.value().tie) untieSignal(env, *signal.value().tie);
    return std::move(prepared).error();
  }
  return startTask<Op>(env, std::move(inputs), std::move(signal).value());
}

// The export's callback, returning a Promise.
template <class Op>
napi_value runAsync(napi_env env, napi_callback_info info) {
  return returnOrThrow(env, runAsyncCall<Op>(env, info));
}

}  // namespace argonite
