// The asynchronous exports: decode, read the signal, queue the task.
#include "tasks/async_exports.h"
#include "module/arguments.h"
#include "module/call_arguments.h"
#include "tasks/async_task.h"
#include "tasks/signal.h"
#include "tasks/tasks.h"

namespace argonite {
namespace {

// Claims the task's memory and queues it now or once admitted; then the signal's cells learn
// the call and the Promise. A call aborted before it began computes nothing.
template <class Task>
Result<napi_value> start(napi_env env, Task task, SignalArgument argument) {
  if (argument.aborted) {
    task.release(env);
    return rejectAsAborted(env);
  }
  std::optional<SignalCells>& signal = argument.cells;
  napi_value promise = nullptr;
  napi_deferred deferred = nullptr;
  napi_status status = napi_create_promise(env, &deferred, &promise);
  if (status != napi_ok) {
    task.release(env);
    return napiError(status);
  }
  std::optional<StatusCell> cell;
  if (signal) cell = signal->status;
  TaskRecord<Task>* record = makeRecord(std::move(task), std::move(cell));
  record->deferred = deferred;
  record->blockBytes = record->task.blockBytes();
  record->outputBytes = record->task.outputBytes();
  Result<napi_value> started = startCall(env, record, promise);
  if (started && signal) {
    *signal->call = record;
    *signal->deferred = deferred;
  }
  return started;
}

// Argument errors, the signal's included, are thrown: no Promise exists yet.
template <class Task>
Result<napi_value> hashAsync(napi_env env, napi_callback_info info) {
  Result<HashArguments> arguments = decodeHashArguments(env, info);
  if (!arguments) return std::move(arguments).error();
  HashArguments& args = arguments.value();
  Result<SignalArgument> signal = readSignal(env, args.last);
  if (!signal) {
    releaseOptions(env, args.options);
    return std::move(signal).error();
  }
  Task task;
  task.options = std::move(args.options);
  task.password = std::move(args.password);
  return start(env, std::move(task), std::move(signal).value());
}

Result<napi_value> verifyAsync(napi_env env, napi_callback_info info) {
  Result<VerifyArguments> arguments = decodeVerifyArguments(env, info);
  if (!arguments) return std::move(arguments).error();
  VerifyArguments& args = arguments.value();
  Result<SignalArgument> signal = readSignal(env, args.last);
  if (!signal) {
    releaseOptions(env, args.options);
    return std::move(signal).error();
  }
  Result<VerifyTexts> texts = intoVerifyTexts(args);
  if (!texts) {
    releaseOptions(env, args.options);
    return std::move(texts).error();
  }
  VerifyTask task;
  task.options = std::move(args.options);
  task.hashed = std::move(texts.value().hashed);
  task.password = std::move(texts.value().password);
  return start(env, std::move(task), std::move(signal).value());
}

}  // namespace

napi_value hashCallback(napi_env env, napi_callback_info info) {
  return returnOrThrow(env, hashAsync<HashTask>(env, info));
}

napi_value hashRawCallback(napi_env env, napi_callback_info info) {
  return returnOrThrow(env, hashAsync<RawHashTask>(env, info));
}

napi_value verifyCallback(napi_env env, napi_callback_info info) {
  return returnOrThrow(env, verifyAsync(env, info));
}

}  // namespace argonite
