// Decoding the options object, and releasing what it holds.
#pragma once

#include <node_api.h>

#include "base/result.h"
#include "hashing/options.h"

namespace argonite {

// The decoded options with the references that keep the caller's `secret`, `salt` and
// `associatedData` arrays alive until the owner releases the record on the JavaScript thread.
struct HeldOptions {
  Options options;
  napi_ref secretRef = nullptr;
  napi_ref saltRef = nullptr;
  napi_ref dataRef = nullptr;
};

// `undefined` or `null` give a record with every field absent; any other value is read as an
// options object, field by field, the first failure ending the decoding.
Result<HeldOptions> readOptions(napi_env env, napi_value value);

// Unref, then delete each held reference; a failure is thrown into the environment without
// ending the release. The byte copies are freed too.
void releaseOptions(napi_env env, HeldOptions& held);

}  // namespace argonite
