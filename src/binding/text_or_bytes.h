// Password and stored-hash arguments, copied out of JavaScript.
#pragma once

#include <node_api.h>

#include "base/result.h"

namespace argonite {

// A password or stored hash argument, already copied out of JavaScript memory.
struct TextOrBytes {
  Bytes bytes;
  bool isText = false;  // a string's UTF-8; otherwise a Uint8Array's bytes
};

// A string or a Uint8Array (Buffers included); anything else is InvalidArg.
Result<TextOrBytes> readTextOrBytes(napi_env env, napi_value value);

// A stored PHC string is text: strings pass as they are, bytes must be well-formed UTF-8.
Result<Bytes> intoUtf8Text(TextOrBytes input);

}  // namespace argonite
