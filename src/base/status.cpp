// Status numbers to their names.
#include "base/status.h"

#include <array>

namespace argonite {
namespace {

constexpr std::array<std::string_view, 23> kNames = {
    "Ok",
    "InvalidArg",
    "ObjectExpected",
    "StringExpected",
    "NameExpected",
    "FunctionExpected",
    "NumberExpected",
    "BooleanExpected",
    "ArrayExpected",
    "GenericFailure",
    "PendingException",
    "Cancelled",
    "EscapeCalledTwice",
    "HandleScopeMismatch",
    "CallbackScopeMismatch",
    "QueueFull",
    "Closing",
    "BigintExpected",
    "DateExpected",
    "ArrayBufferExpected",
    "DetachableArraybufferExpected",
    "WouldDeadlock",
    "NoExternalBuffersAllowed",
};

}  // namespace

std::string_view statusName(Status status) {
  auto index = static_cast<std::size_t>(status);
  return index < kNames.size() ? kNames[index] : std::string_view("Unknown");
}

Status statusFromNapi(int napiStatus) {
  if (napiStatus < 0 || napiStatus >= static_cast<int>(kNames.size())) return Status::Unknown;
  return static_cast<Status>(napiStatus);
}

}  // namespace argonite
