// A failed Node-API call as an Error record.
#pragma once

#include <node_api.h>

#include <string_view>

#include "base/error.h"

namespace argonite {

// A failed Node-API call as an Error: its status (Unknown above 22) and the caller's message.
inline Error napiError(napi_status status, std::string_view message = {}) {
  return makeError(statusFromNapi(static_cast<int>(status)), message);
}

}  // namespace argonite
