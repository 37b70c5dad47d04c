// Native results as JavaScript values: strings, booleans and Buffers.
#include "binding/results.h"

#include "binding/js_error.h"

namespace argonite {
namespace {

// Runs when the external Buffer is finalised; by then the Bytes has given up the pointer, so this
// is its one free. The build that refuses external buffers never refers to it, hence maybe_unused.
[[maybe_unused]] void freeBytes(napi_env, void* data, void*) {
  mi_free(data);
}

// Takes the bytes by reference: on any failure they still belong to the caller, which can copy
// them instead.
napi_status createExternalBuffer(napi_env env, Bytes& bytes, napi_value* result) {
#ifdef ARGONITE_REFUSE_EXTERNAL_BUFFERS
  // Test builds only: behave as a host that refuses external buffers.
  (void)env, (void)bytes, (void)result;
  return napi_no_external_buffers_allowed;
#else
  napi_status status =
      napi_create_external_buffer(env, bytes.size(), bytes.data(), freeBytes, nullptr, result);
  // Ownership moves only on success. Without this the Bytes destructor and the finaliser would
  // both free the same memory.
  if (status == napi_ok) bytes.release();
  return status;
#endif
}

}  // namespace

Result<napi_value> toJsString(napi_env env, String text) {
  napi_value value = nullptr;
  napi_status status = napi_create_string_utf8(env, text.data(), text.size(), &value);
  if (status != napi_ok) {
    return napiError(status, "Failed to convert the string result into a JavaScript string");
  }
  return value;
}

Result<napi_value> toJsBoolean(napi_env env, bool flag) {
  napi_value value = nullptr;
  napi_status status = napi_get_boolean(env, flag, &value);
  if (status != napi_ok) {
    return napiError(status, "Failed to convert the boolean result into a JavaScript value");
  }
  return value;
}

Result<napi_value> toJsBuffer(napi_env env, Bytes bytes) {
  napi_value value = nullptr;
  napi_status status;
  if (bytes.empty()) {
    status = napi_create_buffer(env, 0, nullptr, &value);
  } else {
    status = createExternalBuffer(env, bytes, &value);
    // Only this status leads to a copy; other failures become the error below. The source bytes
    // are freed when the parameter goes out of scope.
    if (status == napi_no_external_buffers_allowed) {
      status = napi_create_buffer_copy(env, bytes.size(), bytes.data(), nullptr, &value);
    }
  }
  if (status != napi_ok) return napiError(status, "Failed to create napi buffer");
  return value;
}

}  // namespace argonite
