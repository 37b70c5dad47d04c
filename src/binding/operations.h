// hash, hashRaw and verify, each described once: how its arguments are read and owned, the
// memory it claims, the step that computes, and how its result becomes a JavaScript value.
// One job template (job.h) runs any of them, synchronously on the calling thread or
// asynchronously on the thread pool behind a Promise.
#pragma once

#include <node_api.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "binding/read_options.h"
#include "binding/results.h"
#include "binding/text_or_bytes.h"
#include "hashing/argon2_params.h"
#include "hashing/hash_to_phc.h"
#include "hashing/raw_hash.h"
#include "hashing/verify.h"

namespace argonite {

// An operation `Op` gives the job:
//   kArguments         how many arguments it reads; the asynchronous form's signal follows
//   Inputs, Value      what it owns of the call (copies only, never JavaScript memory) and
//                      what it computes
//   read(env, args)    the arguments decoded in order, the first failure ending it
//   prepare(inputs)    what is checked only after the signal has been read
//   blockBytes(inputs), outputBytes(inputs)   the memory it claims
//   compute(inputs, memory)   any thread, no Node-API; its block memory drawn on the lease
//   convert(env, value)
//   release(env, inputs)   lets go of what the inputs hold (JavaScript thread); right after
//                      the computation in the synchronous form, with the call otherwise

// (password, [options]) of the hash functions.
struct PasswordInputs {
  Bytes password;
  HeldOptions options;
};

Result<PasswordInputs> readPasswordInputs(napi_env env, const napi_value* args);

inline void releasePasswordInputs(napi_env env, PasswordInputs& inputs) {
  inputs.password.reset();
  releaseOptions(env, inputs.options);
}

// A password hashed into `V`. Its memory: the blocks, and the output where it is as long as
// asked (a PHC string's is small).
template <class V, Result<V> (*Compute)(ByteView, const Options&, MemoryLease&),
          Result<napi_value> (*Convert)(napi_env, V), bool kOutputAsAsked>
struct PasswordOperation {
  using Inputs = PasswordInputs;
  using Value = V;
  static constexpr std::size_t kArguments = 2;

  static Result<Inputs> read(napi_env env, const napi_value* args) {
    return readPasswordInputs(env, args);
  }
  static Outcome prepare(Inputs&) { return {}; }
  static std::uint64_t blockBytes(const Inputs& inputs) {
    return hashBlockBytes(inputs.options.options);
  }
  static std::uint64_t outputBytes(const Inputs& inputs) {
    return kOutputAsAsked ? inputs.options.options.outputLen.value_or(kDefaultOutputLength) : 0;
  }
  static Result<V> compute(const Inputs& inputs, MemoryLease& memory) {
    return Compute(view(inputs.password), inputs.options.options, memory);
  }
  static Result<napi_value> convert(napi_env env, V value) {
    return Convert(env, std::move(value));
  }
  static void release(napi_env env, Inputs& inputs) { releasePasswordInputs(env, inputs); }
};

using HashOperation = PasswordOperation<String, compute_phc_hash, toJsString, false>;
using RawHashOperation = PasswordOperation<Bytes, compute_raw_hash, toJsBuffer, true>;

// (hashed, password, [options]) of the verify functions.
struct VerifyInputs {
  TextOrBytes hashed;  // read into `stored` once prepared, then let go
  StoredHash stored;
  Bytes password;  // a string's UTF-8, or the caller's bytes as they were
  HeldOptions options;
};

struct VerifyOperation {
  using Inputs = VerifyInputs;
  using Value = bool;
  static constexpr std::size_t kArguments = 3;

  static Result<Inputs> read(napi_env env, const napi_value* args);
  // A stored string of bytes must be UTF-8; it is parsed here, once. A password of bytes is
  // hashed as those bytes, UTF-8 or not, just as the hash functions take it: whatever was
  // hashed can be verified.
  static Outcome prepare(Inputs& inputs);
  static std::uint64_t blockBytes(const Inputs& inputs) { return inputs.stored.blockBytes(); }
  static std::uint64_t outputBytes(const Inputs&) { return 0; }
  static Result<bool> compute(const Inputs& inputs, MemoryLease& memory) {
    return compute_verify(inputs.stored, view(inputs.password), inputs.options.options, memory);
  }
  static Result<napi_value> convert(napi_env env, bool matches) {
    return toJsBoolean(env, matches);
  }
  static void release(napi_env env, Inputs& inputs) {
    inputs.password.reset();
    releaseOptions(env, inputs.options);
  }

};

}  // namespace argonite
