// AbortSignal support: the mark on the signal, its abort handler, and taking them off again.
#include "binding/signal.h"

#include "binding/async_call.h"
#include "binding/js_error.h"

namespace argonite {
namespace {

// The wrap only marks the signal as taken: a second call given it fails to wrap it.
struct SignalMark {};

void finalizeMark(napi_env, void* data, void*) {
  miDelete(static_cast<SignalMark*>(data));
}

// The handler's own hold on its call's cell, freed with the handler function.
using CallCell = SharedCell<AsyncCall*>;

void finalizeHandler(napi_env, void* data, void*) {
  miDelete(static_cast<CallCell*>(data));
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
  void* data = nullptr;
  std::size_t argc = 0;
  if (napi_get_cb_info(env, info, &argc, nullptr, nullptr, &data) != napi_ok || data == nullptr) {
    return nullptr;
  }
  // Empty once the call has settled.
  if (AsyncCall* const call = **static_cast<CallCell*>(data)) abortCall(env, *call);
  return nullptr;
}

// Calls signal[method]('abort', handler[, options]) where that is a function. Best effort:
// a signal that refuses it (a plain object, a Proxy, a throwing getter) is served all the same.
void callListenerMethod(napi_env env, napi_value signal, const char* method, napi_value handler,
                        napi_value options) {
  napi_value function = nullptr;
  napi_valuetype type = napi_undefined;
  napi_value args[3] = {nullptr, handler, options};
  napi_value ignored = nullptr;
  if (napi_get_named_property(env, signal, method, &function) != napi_ok ||
      napi_typeof(env, function, &type) != napi_ok || type != napi_function ||
      napi_create_string_utf8(env, "abort", 5, &args[0]) != napi_ok ||
      napi_call_function(env, signal, function, options != nullptr ? 3 : 2, args, &ignored) !=
          napi_ok) {
    dropPendingException(env);
  }
}

// signal.addEventListener('abort', handler, { once: true }). The onabort property is
// installed already, so a signal that refuses the listener still gets that.
void addAbortListener(napi_env env, napi_value signal, napi_value handler) {
  napi_value options = nullptr;
  napi_value once = nullptr;
  if (napi_create_object(env, &options) != napi_ok || napi_get_boolean(env, true, &once) != napi_ok ||
      napi_set_named_property(env, options, "once", once) != napi_ok) {
    dropPendingException(env);
    return;
  }
  callListenerMethod(env, signal, "addEventListener", handler, options);
}

// onabort = null, if it is still the handler.
void resetOnAbort(napi_env env, napi_value signal, napi_value handler) {
  napi_value current = nullptr;
  napi_value null = nullptr;
  bool same = false;
  if (napi_get_named_property(env, signal, "onabort", &current) != napi_ok ||
      napi_strict_equals(env, current, handler, &same) != napi_ok || !same ||
      napi_get_null(env, &null) != napi_ok ||
      napi_set_named_property(env, signal, "onabort", null) != napi_ok) {
    dropPendingException(env);
  }
}

// The function installed on one signal, reaching its call through `cell`.
Result<napi_value> makeHandler(napi_env env, const CallCell& cell) {
  auto* held = miNew<CallCell>(cell);
  napi_value handler = nullptr;
  napi_status status = napi_create_function(env, "onabort", 7, onAbort, held, &handler);
  if (status == napi_ok) status = napi_add_finalizer(env, handler, held, finalizeHandler, nullptr, nullptr);
  if (status != napi_ok) {
    miDelete(held);
    return napiError(status);
  }
  return handler;
}

}  // namespace

Result<napi_value> rejectAsAborted(napi_env env) {
  napi_deferred deferred = nullptr;
  napi_value promise = nullptr;
  napi_status status = napi_create_promise(env, &deferred, &promise);
  if (status != napi_ok) return napiError(status);
  napi_reject_deferred(env, deferred, toJsError(env, makeError(Status::Cancelled, "AbortError")));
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
  if (abortedAlready(env, value)) return SignalArgument{.tie = std::nullopt, .aborted = true};

  auto* mark = miNew<SignalMark>();
  status = napi_wrap(env, value, mark, finalizeMark, nullptr, nullptr);
  if (status != napi_ok) {
    miDelete(mark);
    return napiError(status);
  }
  SignalTie tie{.call = CallCell::make(nullptr)};
  Result<napi_value> handler = makeHandler(env, tie.call);
  if (!handler) return std::move(handler).error();
  status = napi_set_named_property(env, value, "onabort", handler.value());
  if (status != napi_ok) return napiError(status);
  addAbortListener(env, value, handler.value());
  if (napi_create_reference(env, value, 0, &tie.signal) != napi_ok ||
      napi_create_reference(env, handler.value(), 0, &tie.handler) != napi_ok) {
    // Not taken off later: the call is served all the same.
    dropPendingException(env);
  }
  return SignalArgument{.tie = std::move(tie), .aborted = false};
}

void untieSignal(napi_env env, SignalTie& tie) {
  if (tie.call) *tie.call = nullptr;
  tie.call.reset();
  napi_value signal = nullptr;
  napi_value handler = nullptr;
  bool pending = true;
  if (tie.signal != nullptr && tie.handler != nullptr &&
      napi_is_exception_pending(env, &pending) == napi_ok && !pending &&
      napi_get_reference_value(env, tie.signal, &signal) == napi_ok && signal != nullptr &&
      napi_get_reference_value(env, tie.handler, &handler) == napi_ok && handler != nullptr) {
    callListenerMethod(env, signal, "removeEventListener", handler, nullptr);
    resetOnAbort(env, signal, handler);
  }
  if (tie.signal != nullptr) napi_delete_reference(env, tie.signal);
  if (tie.handler != nullptr) napi_delete_reference(env, tie.handler);
  tie.signal = tie.handler = nullptr;
}

}  // namespace argonite
