// Error records as JavaScript Errors, and throwing them.
#include "binding/js_error.h"

#include <cstdio>
#include <cstdlib>

namespace argonite {
namespace {

// Turns error records into JavaScript Errors and raises them so that an exception already waiting
// is never replaced. throwError drops PendingException records, then looks for a pending
// exception, and builds a new Error through toJsError only if there is none. A status query that
// fails on that path ends the process through fatal, while dropPendingException simply returns.
[[noreturn]] void fatal(const char* what, napi_status status) {
  std::fprintf(stderr, "argonite: %s: returned status %d, expected %d\n", what,
               static_cast<int>(status), static_cast<int>(napi_ok));
  std::fflush(stderr);
  std::abort();
}

}  // namespace

napi_value toJsError(napi_env env, Error error) {
  // Failures here are absorbed: a null handle is passed on, as Node-API then treats it.
  std::string_view code = statusName(error.status);
  napi_value codeValue = nullptr;
  napi_create_string_utf8(env, code.data(), code.size(), &codeValue);
  napi_value messageValue = nullptr;
  napi_create_string_utf8(env, error.message.data(), error.message.size(), &messageValue);
  napi_value result = nullptr;
  napi_create_error(env, codeValue, messageValue, &result);
  return result;
}

void throwError(napi_env env, Error error) {
  if (error.status == Status::PendingException) return;
  bool pending = false;
  napi_status status = napi_is_exception_pending(env, &pending);
  if (status != napi_ok) fatal("Check exception status failed", status);
  if (pending) {
    napi_value exception = nullptr;
    // Taken out and thrown again as the same value; the record passed in is discarded, so the
    // earlier failure is what JavaScript sees.
    status = napi_get_and_clear_last_exception(env, &exception);
    if (status != napi_ok) fatal("Get and clear last exception failed", status);
    napi_throw(env, exception);
    return;
  }
  napi_throw(env, toJsError(env, std::move(error)));
}

void dropPendingException(napi_env env) {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok || !pending) return;
  napi_value ignored = nullptr;
  napi_get_and_clear_last_exception(env, &ignored);
}

}  // namespace argonite
