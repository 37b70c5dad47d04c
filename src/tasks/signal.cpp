// AbortSignal support: the tagged state on the signal and its onabort handler.
#include "tasks/signal.h"

#include "module/js_error.h"
#include "module/napi_error.h"
#include "tasks/async_task.h"

namespace argonite {
namespace {

// Marks objects that carry our state, so a receiver wrapped by anyone else is never
// mistaken for a signal of ours.
constexpr napi_type_tag kSignalTag = {0x6172676f6e697465ULL, 0x5369676e616c2d31ULL};

struct SignalState {
  SignalCells cells;
};

void finalizeSignal(napi_env, void* data, void*) {
  miDelete(static_cast<SignalState*>(data));
}

napi_value onAbort(napi_env env, napi_callback_info info) {
  std::size_t argc = 0;
  napi_value receiver = nullptr;
  if (napi_get_cb_info(env, info, &argc, nullptr, &receiver, nullptr) != napi_ok) return nullptr;
  bool ours = false;
  if (napi_check_object_type_tag(env, receiver, &kSignalTag, &ours) != napi_ok || !ours) {
    return nullptr;
  }
  void* data = nullptr;
  if (napi_unwrap(env, receiver, &data) != napi_ok || data == nullptr) return nullptr;
  SignalCells& cells = static_cast<SignalState*>(data)->cells;
  if (*cells.status != TaskStatus::Pending || *cells.call == nullptr ||
      *cells.deferred == nullptr) {
    return nullptr;
  }
  // A call still waiting for memory leaves the queue; one already running goes on, and the
  // complete step discards its result.
  PendingCall& call = **cells.call;
  abortCall(env, call);
  *cells.status = TaskStatus::Aborted;
  napi_reject_deferred(env, *cells.deferred,
                       toJsError(env, makeError(Status::Cancelled, "AbortError")));
  finishAbortedCall(env, call);
  return nullptr;
}

}  // namespace

Result<std::optional<SignalCells>> readSignal(napi_env env, napi_value value) {
  napi_valuetype type;
  napi_status status = napi_typeof(env, value, &type);
  if (status != napi_ok) {
    return napiError(status, "Failed to convert the signal value into an optional value");
  }
  if (type == napi_undefined || type == napi_null) return std::optional<SignalCells>();

  SignalCells cells{SharedCell<PendingCall*>::make(nullptr),
                    SharedCell<napi_deferred>::make(nullptr),
                    StatusCell::make(TaskStatus::Pending)};
  auto* state = miNew<SignalState>(SignalState{cells});
  status = napi_wrap(env, value, state, finalizeSignal, nullptr, nullptr);
  if (status != napi_ok) {
    miDelete(state);
    return napiError(status);
  }
  status = napi_type_tag_object(env, value, &kSignalTag);
  if (status != napi_ok) return napiError(status);
  napi_value handler = nullptr;
  status = napi_create_function(env, "onabort", 7, onAbort, nullptr, &handler);
  if (status != napi_ok) return napiError(status);
  status = napi_set_named_property(env, value, "onabort", handler);
  if (status != napi_ok) return napiError(status);
  return std::optional<SignalCells>(std::move(cells));
}

}  // namespace argonite
