// Reading an AbortSignal argument and tying it to one call.
#pragma once

#include <node_api.h>

#include <optional>

#include "base/result.h"
#include "binding/shared_cell.h"

namespace argonite {

struct AsyncCall;

// What ties one call to its signal. The handler installed on the signal finds the call through
// `call`, whatever receiver it is called with (the abort event gives a Proxy's target, not the
// Proxy); the call lets go of the signal when it settles (untieSignal).
struct SignalTie {
  SharedCell<AsyncCall*> call;
  napi_ref signal = nullptr;   // weak: nothing here keeps the signal alive
  napi_ref handler = nullptr;  // weak
};

// What the signal argument gives a call: no signal, one tied to it (`tie`), or one that was
// aborted before the call (`aborted`).
struct SignalArgument {
  std::optional<SignalTie> tie;
  bool aborted = false;
};

// `undefined` or `null` mean no signal. A signal whose `aborted` is true already is left as it
// is. Any other value is marked as serving this call (a second call with it throws) and gets an
// `onabort` handler that cancels the call and rejects its Promise; where it has an
// `addEventListener` function, the same handler is also added as a one-time `abort` listener,
// so that replacing `onabort` later loses nothing.
Result<SignalArgument> readSignal(napi_env env, napi_value value);

// Once the call has settled: the handler no longer reaches it, the listener is removed and
// `onabort` is reset to null where it still holds the handler (a handler the caller has put
// there since stays). A signal that holds the handler keeps alive all it depends on, as
// AbortSignal.any's signals do. Best effort, and nothing is left pending; does nothing once done,
// or while an exception is pending (which must reach its caller unchanged).
void untieSignal(napi_env env, SignalTie& tie);

// The Promise of a call whose signal was aborted before it: rejected at once as an abort
// rejects, with nothing computed.
Result<napi_value> rejectAsAborted(napi_env env);

}  // namespace argonite
