// The names of JavaScript value types and typed-array kinds.
#pragma once

#include <node_api.h>

#include <string_view>

namespace argonite {

// Names used in decoding messages; anything newer than the list is "Unknown".
std::string_view valueTypeName(napi_valuetype type);
std::string_view typedArrayKindName(napi_typedarray_type kind);

}  // namespace argonite
