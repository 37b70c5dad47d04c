// Reading an AbortSignal argument and tying it to one call.
#pragma once

#include <node_api.h>

#include <optional>

#include "base/result.h"
#include "tasks/shared_cell.h"

namespace argonite {

struct PendingCall;

// The cells one call shares with the native state wrapped onto its AbortSignal.
struct SignalCells {
  SharedCell<PendingCall*> call;
  SharedCell<napi_deferred> deferred;
  StatusCell status;
};

// `undefined` or `null` mean no signal; any other value gets the native state and an
// `onabort` handler that cancels the call and rejects its Promise.
Result<std::optional<SignalCells>> readSignal(napi_env env, napi_value value);

}  // namespace argonite
