// The names of JavaScript value types and typed-array kinds.
#include "module/value_names.h"

namespace argonite {

// Turns Node-API enum values into fixed words by a plain switch. Both functions return views of
// string literals, which live as long as the program, so a caller may keep the result without
// copying it.
std::string_view valueTypeName(napi_valuetype type) {
  switch (type) {
    case napi_undefined: return "Undefined";
    case napi_null: return "Null";
    case napi_boolean: return "Boolean";
    case napi_number: return "Number";
    case napi_string: return "String";
    case napi_symbol: return "Symbol";
    case napi_object: return "Object";
    case napi_function: return "Function";
    case napi_external: return "External";
    // napi_bigint has no case of its own, so a BigInt is named "Unknown".
    default: return "Unknown";
  }
}

std::string_view typedArrayKindName(napi_typedarray_type kind) {
  switch (kind) {
    case napi_int8_array: return "Int8";
    case napi_uint8_array: return "Uint8";
    case napi_uint8_clamped_array: return "Uint8Clamped";
    case napi_int16_array: return "Int16";
    case napi_uint16_array: return "Uint16";
    case napi_int32_array: return "Int32";
    case napi_uint32_array: return "Uint32";
    case napi_float32_array: return "Float32";
    case napi_float64_array: return "Float64";
    // The 64-bit kinds, napi_bigint64_array and napi_biguint64_array, end up here.
    default: return "Unknown";
  }
}

}  // namespace argonite
