// Reading an AbortSignal argument and tying it to one call.
#pragma once

#include <node_api.h>

#include <optional>

#include "base/result.h"
#include "binding/shared_cell.h"

namespace argonite {

struct PendingCall;

// The cells one call shares with the native state wrapped onto its AbortSignal.
struct SignalCells {
  SharedCell<PendingCall*> call;
  SharedCell<napi_deferred> deferred;
  StatusCell status;
};

// What the signal argument gives a call: no signal, one tied to it (`cells`), or one that was
// aborted before the call (`aborted`).
struct SignalArgument {
  std::optional<SignalCells> cells;
  bool aborted = false;
};

// `undefined` or `null` mean no signal. A signal whose `aborted` is true already is left as it
// is. Any other value gets the native state and an `onabort` handler that cancels the call and
// rejects its Promise; where it has an `addEventListener` function, the same handler is also
// added as a one-time `abort` listener, so that replacing `onabort` later loses nothing.
Result<SignalArgument> readSignal(napi_env env, napi_value value);

// The Promise of a call whose signal was aborted before it: rejected at once as an abort
// rejects, with nothing computed.
Result<napi_value> rejectAsAborted(napi_env env);

}  // namespace argonite
