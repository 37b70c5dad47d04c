// One job template for every operation, run in either mode: synchronously on the calling
// thread, or asynchronously on the thread pool behind a Promise (async_call.h).
#pragma once

#include <node_api.h>

#include "base/memory.h"
#include "base/result.h"
#include "binding/arguments.h"
#include "binding/async_call.h"
#include "binding/idle_release.h"
#include "binding/js_error.h"
#include "binding/signal.h"
#include "blocks/block_memory.h"

namespace argonite {

enum class JobMode { Sync, Async };

// The call's arguments read and checked in their order: the operation's own, the signal (the
// asynchronous form's last argument), then what is checked only after the signal.
template <class Op>
struct ReadJob {
  typename Op::Inputs inputs;
  SignalArgument signal;

  // Lets go of what it holds of JavaScript's, where the call ends before it becomes a call
  // object (which then owns all of it: async_call.h).
  void drop(napi_env env) {
    Op::release(env, inputs);
    if (signal.tie) untieSignal(env, *signal.tie);
  }
};

template <class Op, JobMode Mode>
Result<ReadJob<Op>> readJob(napi_env env, napi_callback_info info) {
  napi_value args[Op::kArguments + 1];
  if (Outcome fetched = fetchArguments(env, info, Op::kArguments + 1, args); !fetched) {
    return std::move(fetched).error();
  }
  Result<typename Op::Inputs> read = Op::read(env, args);
  if (!read) return std::move(read).error();
  ReadJob<Op> job{std::move(read).value(), {}};
  if constexpr (Mode == JobMode::Async) {
    Result<SignalArgument> signal = readSignal(env, args[Op::kArguments]);
    if (!signal) {
      job.drop(env);
      return std::move(signal).error();
    }
    job.signal = std::move(signal).value();
  }
  if (Outcome prepared = Op::prepare(job.inputs); !prepared) {
    job.drop(env);
    return std::move(prepared).error();
  }
  return job;
}

// The computation on its lease (admitted, or not: then it fails where it takes the memory):
// the blocks come back as it ends, and its output counts as touched.
template <class Op>
Result<typename Op::Value> computeOn(MemoryLease& lease, const typename Op::Inputs& inputs) {
  Result<typename Op::Value> computed = Op::compute(inputs, lease);
  lease.endComputation();
  return computed;
}

// A synchronous call cannot be let go while it waits, and its thread may be the one that
// waiting calls need: it never waits. It runs if its memory fits now with no call waiting
// ahead, else it is refused as busy; one that can never fit fails where its computation takes
// the memory. The inputs are released right after the computation, before the result
// converts.
template <class Op>
Result<napi_value> runSyncJob(napi_env env, napi_callback_info info) {
  Result<ReadJob<Op>> read = readJob<Op, JobMode::Sync>(env, info);
  if (!read) return std::move(read).error();
  ReadJob<Op>& job = read.value();
  MemoryClaim claim;
  claim.blockBytes = Op::blockBytes(job.inputs);
  claim.outputBytes = Op::outputBytes(job.inputs);
  if (claimMemory(claim, false) == MemoryClaim::State::Busy) {
    job.drop(env);
    return memoryBusyError();
  }
  // Its output is held until the lease goes: handed to JavaScript by then, or freed.
  MemoryLease lease = MemoryLease::over(claim);
  Result<typename Op::Value> computed = computeOn<Op>(lease, job.inputs);
  job.drop(env);
  return computed ? Op::convert(env, std::move(computed).value()) : std::move(computed).error();
}

// One asynchronous call of `Op`: its inputs and its result beside the call's state.
template <class Op>
struct AsyncJob : AsyncCall {
  typename Op::Inputs inputs;
  Result<typename Op::Value> result{typename Op::Value{}};

  static AsyncJob& of(AsyncCall& call) { return static_cast<AsyncJob&>(call); }
  static void compute(AsyncCall& call) {
    AsyncJob& job = of(call);
    job.result = computeOn<Op>(job.lease, job.inputs);
  }
  static void settle(napi_env env, AsyncCall& call) {
    AsyncJob& job = of(call);
    Result<napi_value> value = job.result ? Op::convert(env, std::move(job.result).value())
                                          : std::move(job.result).error();
    if (value) {
      napi_resolve_deferred(env, job.deferred, value.value());
    } else {
      napi_reject_deferred(env, job.deferred, toJsError(env, std::move(value).error()));
    }
    job.result = typename Op::Value{};
  }
  static void releaseInputs(napi_env env, AsyncCall& call) { Op::release(env, of(call).inputs); }
  static void destroy(AsyncCall* call) { miDelete(static_cast<AsyncJob*>(call)); }
  static constexpr AsyncCallOps kOps{compute, settle, releaseInputs, destroy};
};

// Argument errors, the signal's included, are thrown: no Promise exists yet. A call whose
// signal was aborted before it computes nothing.
template <class Op>
Result<napi_value> runAsyncJob(napi_env env, napi_callback_info info) {
  Result<ReadJob<Op>> read = readJob<Op, JobMode::Async>(env, info);
  if (!read) return std::move(read).error();
  ReadJob<Op>& job = read.value();
  if (job.signal.aborted) {
    job.drop(env);
    return rejectAsAborted(env);
  }
  napi_value promise = nullptr;
  napi_deferred deferred = nullptr;
  if (napi_status status = napi_create_promise(env, &deferred, &promise); status != napi_ok) {
    job.drop(env);
    return napiError(status);
  }
  auto* call = miNew<AsyncJob<Op>>();
  call->ops = &AsyncJob<Op>::kOps;
  call->inputs = std::move(job.inputs);
  call->deferred = deferred;
  call->blockBytes = Op::blockBytes(call->inputs);
  call->outputBytes = Op::outputBytes(call->inputs);
  if (job.signal.tie) {
    call->signal = std::move(*job.signal.tie);
    *call->signal.call = call;
  }
  return startCall(env, call, promise);
}

// The exports' callbacks. Each computation may leave its block area pooled for the next one.
template <class Op>
napi_value runSync(napi_env env, napi_callback_info info) {
  Result<napi_value> result = runSyncJob<Op>(env, info);
  scheduleBlockAreaRelease(env);
  return returnOrThrow(env, std::move(result));
}

template <class Op>
napi_value runAsync(napi_env env, napi_callback_info info) {
  return returnOrThrow(env, runAsyncJob<Op>(env, info));
}

}  // namespace argonite
