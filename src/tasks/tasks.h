// The three tasks: what each computes and how its result converts.
#pragma once

#include <node_api.h>

#include <string_view>

#include "hashing/argon2_params.h"
#include "hashing/hash_to_phc.h"
#include "hashing/raw_hash.h"
#include "hashing/verify.h"
#include "module/read_options.h"
#include "module/results.h"

namespace argonite {

// The inputs of one asynchronous call, owned by it: copies only, never JavaScript memory.
struct OwnedOptionsTask {
  HeldOptions options;
  void release(napi_env env) { releaseOptions(env, options); }
};

// A password hashed into `Value`, converted the way the synchronous form converts it. Its
// memory: the blocks, and the output where it is as long as asked (a PHC string's is small).
template <class V, Result<V> (*Compute)(ByteView, const Options&),
          Result<napi_value> (*Convert)(napi_env, V), bool kOutputAsAsked>
struct PasswordTask : OwnedOptionsTask {
  using Value = V;
  Bytes password;
  std::uint64_t blockBytes() const { return hashBlockBytes(options.options); }
  std::uint64_t outputBytes() const {
    return kOutputAsAsked ? options.options.outputLen.value_or(kDefaultOutputLength) : 0;
  }
  Result<V> compute() const { return Compute(view(password), options.options); }
  static Result<napi_value> convert(napi_env env, V value) {
    return Convert(env, std::move(value));
  }
};

struct HashTask : PasswordTask<String, compute_phc_hash, toJsString, false> {};
struct RawHashTask : PasswordTask<Bytes, compute_raw_hash, toJsBuffer, true> {};

struct VerifyTask : OwnedOptionsTask {
  using Value = bool;
  Bytes hashed;    // UTF-8 text
  Bytes password;  // a string's UTF-8, or the caller's bytes as they were
  std::uint64_t blockBytes() const { return verifyBlockBytes(text(hashed)); }
  std::uint64_t outputBytes() const { return 0; }
  Result<bool> compute() const {
    return compute_verify(text(hashed), text(password), options.options);
  }
  static Result<napi_value> convert(napi_env env, bool matches) {
    return toJsBoolean(env, matches);
  }

 private:
  static std::string_view text(const Bytes& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
};

}  // namespace argonite
