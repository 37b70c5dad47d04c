// Copying a string or Uint8Array argument out of JavaScript.
#include "binding/text_or_bytes.h"

#include <cstdio>

#include "base/utf8.h"

namespace argonite {
namespace {

Error outOfMemory() {
  return makeError(Status::GenericFailure, "not enough memory to copy the argument");
}

// nullopt when the value is no readable string, so the byte-array path gets its turn.
std::optional<Result<TextOrBytes>> readString(napi_env env, napi_value value) {
  std::size_t length = 0;
  // With no buffer given, Node-API only reports the UTF-8 length, without the terminating NUL.
  if (napi_get_value_string_utf8(env, value, nullptr, 0, &length) != napi_ok) return std::nullopt;
  TextOrBytes text{.bytes = {}, .isText = true};
  // One more byte for the terminating NUL that Node-API writes.
  if (!text.bytes.allocate(static_cast<std::uint64_t>(length) + 1)) {
    // An engaged optional holding an error ends the reading; nullopt here would have the caller
    // report a wrong type instead.
    return Result<TextOrBytes>(outOfMemory());
  }
  std::size_t written = 0;
  if (napi_get_value_string_utf8(env, value, reinterpret_cast<char*>(text.bytes.data()),
                                 text.bytes.size(), &written) != napi_ok) {
    return std::nullopt;
  }
  // Drops the NUL: for "abc" the length is 3, 4 bytes are allocated, 3 are written and 3 remain.
  text.bytes.truncate(written);
  return Result<TextOrBytes>(std::move(text));
}

std::optional<Result<TextOrBytes>> readUint8Array(napi_env env, napi_value value) {
  bool isTypedArray = false;
  if (napi_is_typedarray(env, value, &isTypedArray) != napi_ok || !isTypedArray) {
    return std::nullopt;
  }
  napi_typedarray_type kind;
  std::size_t length = 0;
  void* data = nullptr;
  // Length counts elements, which equals bytes for this kind; wider arrays are turned away. The
  // data pointer already includes the view's offset.
  if (napi_get_typedarray_info(env, value, &kind, &length, &data, nullptr, nullptr) != napi_ok ||
      kind != napi_uint8_array) {
    return std::nullopt;
  }
  TextOrBytes bytes;
  // Copied, so later writes to the array by JavaScript cannot change the input.
  if (!bytes.bytes.assign(data, length)) return Result<TextOrBytes>(outOfMemory());
  return Result<TextOrBytes>(std::move(bytes));
}

}  // namespace

// A string that fails to read falls through to the array reader, which declines it, and ends as
// InvalidArg.
Result<TextOrBytes> readTextOrBytes(napi_env env, napi_value value) {
  napi_valuetype type;
  if (napi_typeof(env, value, &type) == napi_ok && type == napi_string) {
    if (auto text = readString(env, value)) return std::move(*text);
  }
  if (auto bytes = readUint8Array(env, value)) return std::move(*bytes);
  return makeError(Status::InvalidArg, "Expected a String or a Uint8Array");
}

Result<Bytes> intoUtf8Text(TextOrBytes input) {
  // Node-API encoded this text as UTF-8 itself, so it needs no scan.
  if (input.isText) return std::move(input.bytes);
  auto fault = findUtf8Fault(ByteView(input.bytes.data(), input.bytes.size()));
  if (!fault) return std::move(input.bytes);
  // The longest message, with a 10-digit length and a 20-digit index, takes 74 characters and a
  // NUL.
  char message[96];
  if (fault->invalidLength) {
    std::snprintf(message, sizeof message, "invalid utf-8 sequence of %u bytes from index %zu",
                  static_cast<unsigned>(*fault->invalidLength), fault->validUpTo);
  } else {
    std::snprintf(message, sizeof message, "incomplete utf-8 byte sequence from index %zu",
                  fault->validUpTo);
  }
  return makeError(Status::InvalidArg, message);
}

}  // namespace argonite
