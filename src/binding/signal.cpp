// AbortSignal support: the tagged state on the signal and its onabort handler.
#include "binding/signal.h"

#include "binding/call_queue.h"
#include "binding/js_error.h"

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

Error abortError() {
  return makeError(Status::Cancelled, "AbortError");
}

// Reading or calling into a caller's object runs its code (getters, Proxy traps), which may
// throw; where the call goes on without what it tried, nothing of that may stay pending.
void dropPendingException(napi_env env) {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok || !pending) return;
  napi_value ignored = nullptr;
  napi_get_and_clear_last_exception(env, &ignored);
}

// Whether the signal says it was aborted; a property that cannot be read says no.
bool abortedAlready(napi_env env, napi_value signal) {
  napi_value aborted = nullptr;
  napi_value truth = nullptr;
  bool value = false;
  if (napi_get_named_property(env, signal, "aborted", &aborted) != napi_ok ||
      napi_coerce_to_bool(env, aborted, &truth) != napi_ok ||
      napi_get_value_bool(env, truth, &value) != napi_ok) {
    dropPendingException(env);
    return false;
  }
  return value;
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
  napi_reject_deferred(env, *cells.deferred, toJsError(env, abortError()));
  finishAbortedCall(env, call);
  return nullptr;
}

// signal.addEventListener('abort', handler, { once: true }), where the signal has that
// function. Best effort: the onabort property is installed already, so a signal that refuses
// the listener (a plain object, a Proxy, a throwing getter) still gets that.
void addAbortListener(napi_env env, napi_value signal) {
  napi_value add = nullptr;
  napi_valuetype type = napi_undefined;
  napi_value args[3] = {nullptr, nullptr, nullptr};
  napi_value once = nullptr;
  napi_value ignored = nullptr;
  if (napi_get_named_property(env, signal, "addEventListener", &add) != napi_ok ||
      napi_typeof(env, add, &type) != napi_ok || type != napi_function ||
      napi_create_string_utf8(env, "abort", 5, &args[0]) != napi_ok ||
      napi_create_function(env, "onabort", 7, onAbort, nullptr, &args[1]) != napi_ok ||
      napi_create_object(env, &args[2]) != napi_ok || napi_get_boolean(env, true, &once) != napi_ok ||
      napi_set_named_property(env, args[2], "once", once) != napi_ok ||
      napi_call_function(env, signal, add, 3, args, &ignored) != napi_ok) {
    dropPendingException(env);
  }
}

}  // namespace

Result<napi_value> rejectAsAborted(napi_env env) {
  napi_deferred deferred = nullptr;
  napi_value promise = nullptr;
  napi_status status = napi_create_promise(env, &deferred, &promise);
  if (status != napi_ok) return napiError(status);
  napi_reject_deferred(env, deferred, toJsError(env, abortError()));
  return promise;
}

Result<SignalArgument> readSignal(napi_env env, napi_value value) {
  napi_valuetype type;
  napi_status status = napi_typeof(env, value, &type);
  if (status != napi_ok) {
    return napiError(status, "Failed to convert the signal value into an optional value");
  }
  if (type == napi_undefined || type == napi_null) return SignalArgument{};
  // Its abort event has fired already: no handler would ever run.
  if (abortedAlready(env, value)) return SignalArgument{.cells = std::nullopt, .aborted = true};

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
  addAbortListener(env, value);
  return SignalArgument{.cells = std::move(cells), .aborted = false};
}

}  // namespace argonite
