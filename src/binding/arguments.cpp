// Fetching a callback's arguments, and returning or throwing a result.
#include "binding/arguments.h"

#include "binding/js_error.h"

namespace argonite {

Outcome fetchArguments(napi_env env, napi_callback_info info, std::size_t count, napi_value* args) {
  std::size_t given = count;
  napi_status status = napi_get_cb_info(env, info, &given, args, nullptr, nullptr);
  if (status != napi_ok) return napiError(status, "Failed to initialize napi function call.");
  return {};
}

napi_value returnOrThrow(napi_env env, Result<napi_value> result) {
  if (result) return result.value();
  throwError(env, std::move(result).error());
  return nullptr;
}

}  // namespace argonite
