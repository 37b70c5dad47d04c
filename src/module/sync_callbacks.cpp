// The synchronous exports: decode, compute on the calling thread, convert.
#include "module/sync_callbacks.h"
#include "argon2/block_budget.h"
#include "base/result.h"
#include "hashing/argon2_params.h"
#include "hashing/hash_to_phc.h"
#include "hashing/raw_hash.h"
#include "hashing/verify.h"
#include "module/arguments.h"
#include "module/block_area_release.h"
#include "module/call_arguments.h"
#include "module/results.h"

namespace argonite {
namespace {

std::string_view textView(const Bytes& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A synchronous call cannot be let go while it waits, and its thread may be the one that
// waiting calls need: it never waits. It runs if its memory fits now with no call waiting
// ahead, else it is refused as a call too large is (the computation fails where it takes the
// memory).
template <class Compute>
auto computeClaimed(MemoryClaim& claim, Compute compute) {
  claimMemory(claim, false);
  const ComputeUnderClaim claimed(claim);
  return compute();
}

// The options are released right after the computation, before the result is converted.
template <class Compute, class Convert>
Result<napi_value> hashSync(napi_env env, napi_callback_info info, Compute compute, Convert convert,
                            bool outputAsAsked) {
  Result<HashArguments> arguments = decodeHashArguments(env, info);
  if (!arguments) return std::move(arguments).error();
  HashArguments& args = arguments.value();
  MemoryClaim claim;
  claim.blockBytes = hashBlockBytes(args.options.options);
  claim.outputBytes =
      outputAsAsked ? args.options.options.outputLen.value_or(kDefaultOutputLength) : 0;
  auto computed =
      computeClaimed(claim, [&] { return compute(view(args.password), args.options.options); });
  args.password.reset();
  releaseOptions(env, args.options);
  if (!computed) {
    releaseClaimOutput(claim);
    return std::move(computed).error();
  }
  Result<napi_value> converted = convert(env, std::move(computed).value());
  // Handed to JavaScript, or freed.
  releaseClaimOutput(claim);
  return converted;
}

Result<napi_value> verifySync(napi_env env, napi_callback_info info) {
  Result<VerifyArguments> arguments = decodeVerifyArguments(env, info);
  if (!arguments) return std::move(arguments).error();
  VerifyArguments& args = arguments.value();
  Result<VerifyTexts> texts = intoVerifyTexts(args);
  if (!texts) {
    releaseOptions(env, args.options);
    return std::move(texts).error();
  }
  MemoryClaim claim;
  claim.blockBytes = verifyBlockBytes(textView(texts.value().hashed));
  Result<bool> matches = computeClaimed(claim, [&] {
    return compute_verify(textView(texts.value().hashed), textView(texts.value().password),
                          args.options.options);
  });
  texts.value().password.reset();
  releaseOptions(env, args.options);
  if (!matches) return std::move(matches).error();
  return toJsBoolean(env, matches.value());
}

// Each computation may leave its block area pooled for the next one.
napi_value finish(napi_env env, Result<napi_value> result) {
  scheduleBlockAreaRelease(env);
  return returnOrThrow(env, std::move(result));
}

}  // namespace

napi_value hashSyncCallback(napi_env env, napi_callback_info info) {
  return finish(env, hashSync(env, info, compute_phc_hash, toJsString, false));
}

napi_value hashRawSyncCallback(napi_env env, napi_callback_info info) {
  return finish(env, hashSync(env, info, compute_raw_hash, toJsBuffer, true));
}

napi_value verifySyncCallback(napi_env env, napi_callback_info info) {
  return finish(env, verifySync(env, info));
}

}  // namespace argonite
