// The error record and its text.
#pragma once

#include <string_view>

#include "base/memory.h"
#include "base/status.h"

namespace argonite {

// The one error record of the system: plain data, made on any thread.
struct Error {
  Status status = Status::GenericFailure;
  String message;
};

inline Error makeError(Status status, std::string_view message = {}) {
  return Error{status, toString(message)};
}

// "Status" or "Status, message".
String errorText(const Error& error);

}  // namespace argonite
