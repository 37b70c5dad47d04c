// The status names that errors carry.
#pragma once

#include <cstdint>
#include <string_view>

namespace argonite {

// Node-API status numbers under their names; the name is the `code` JavaScript sees.
enum class Status : std::uint16_t {
  Ok = 0,
  InvalidArg = 1,
  ObjectExpected = 2,
  StringExpected = 3,
  NameExpected = 4,
  FunctionExpected = 5,
  NumberExpected = 6,
  BooleanExpected = 7,
  ArrayExpected = 8,
  GenericFailure = 9,
  PendingException = 10,
  Cancelled = 11,
  EscapeCalledTwice = 12,
  HandleScopeMismatch = 13,
  CallbackScopeMismatch = 14,
  QueueFull = 15,
  Closing = 16,
  BigintExpected = 17,
  DateExpected = 18,
  ArrayBufferExpected = 19,
  DetachableArraybufferExpected = 20,
  WouldDeadlock = 21,
  NoExternalBuffersAllowed = 22,
  // Any number Node-API may add later; never reaches JavaScript as a number.
  Unknown = 1024,
};

std::string_view statusName(Status status);

// Numbers outside 0..22 become Unknown.
Status statusFromNapi(int napiStatus);

}  // namespace argonite
