// The synchronous driver: an operation run on the calling thread.
#pragma once

#include <node_api.h>

#include "base/result.h"
#include "binding/arguments.h"
#include "binding/idle_release.h"
#include "blocks/block_memory.h"

namespace argonite {

// A synchronous call cannot be let go while it waits, and its thread may be the one that
// waiting calls need: it never waits. It runs if its memory fits now with no call waiting
// ahead, else it is refused as a call too large is (the computation fails where it takes the
// memory). The inputs are released right after the computation, before the result converts.
template <class Op>
Result<napi_value> runSyncCall(napi_env env, napi_callback_info info) {
  napi_value args[Op::kArguments + 1];
  if (Outcome fetched = fetchArguments(env, info, Op::kArguments + 1, args); !fetched) {
    return std::move(fetched).error();
  }
  Result<typename Op::Inputs> read = Op::read(env, args);
  if (!read) return std::move(read).error();
  typename Op::Inputs& inputs = read.value();
  if (Outcome prepared = Op::prepare(inputs); !prepared) {
    Op::release(env, inputs);
    return std::move(prepared).error();
  }
  MemoryClaim claim;
  claim.blockBytes = Op::blockBytes(inputs);
  claim.outputBytes = Op::outputBytes(inputs);
  claimMemory(claim, false);
  Result<typename Op::Value> computed = [&] {
    const ComputeUnderClaim claimed(claim);
    return Op::compute(inputs);
  }();
  Op::release(env, inputs);
  if (!computed) {
    releaseClaimOutput(claim);
    return std::move(computed).error();
  }
  Result<napi_value> converted = Op::convert(env, std::move(computed).value());
  // Handed to JavaScript, or freed.
  releaseClaimOutput(claim);
  return converted;
}

// The export's callback. Each computation may leave its block area pooled for the next one.
template <class Op>
napi_value runSync(napi_env env, napi_callback_info info) {
  Result<napi_value> result = runSyncCall<Op>(env, info);
  scheduleBlockAreaRelease(env);
  return returnOrThrow(env, std::move(result));
}

}  // namespace argonite
