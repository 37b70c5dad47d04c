// Status numbers are Node-API's own, under the names JavaScript sees; errors as text.
#include "base/status.h"

#include <gtest/gtest.h>
// The one native test that includes Node-API (its C types only, for the status numbers).
#include <js_native_api_types.h>

#include "base/error.h"

namespace argonite {
namespace {

// Each status against Node-API's own constant, under the name JavaScript sees as the code.
TEST(Status, NumbersAreNodeApisOwn) {
  const struct {
    Status ours;
    napi_status napi;
    const char* name;
  } table[] = {
      {Status::Ok, napi_ok, "Ok"},
      {Status::InvalidArg, napi_invalid_arg, "InvalidArg"},
      {Status::ObjectExpected, napi_object_expected, "ObjectExpected"},
      {Status::StringExpected, napi_string_expected, "StringExpected"},
      {Status::NameExpected, napi_name_expected, "NameExpected"},
      {Status::FunctionExpected, napi_function_expected, "FunctionExpected"},
      {Status::NumberExpected, napi_number_expected, "NumberExpected"},
      {Status::BooleanExpected, napi_boolean_expected, "BooleanExpected"},
      {Status::ArrayExpected, napi_array_expected, "ArrayExpected"},
      {Status::GenericFailure, napi_generic_failure, "GenericFailure"},
      {Status::PendingException, napi_pending_exception, "PendingException"},
      {Status::Cancelled, napi_cancelled, "Cancelled"},
      {Status::EscapeCalledTwice, napi_escape_called_twice, "EscapeCalledTwice"},
      {Status::HandleScopeMismatch, napi_handle_scope_mismatch, "HandleScopeMismatch"},
      {Status::CallbackScopeMismatch, napi_callback_scope_mismatch, "CallbackScopeMismatch"},
      {Status::QueueFull, napi_queue_full, "QueueFull"},
      {Status::Closing, napi_closing, "Closing"},
      {Status::BigintExpected, napi_bigint_expected, "BigintExpected"},
      {Status::DateExpected, napi_date_expected, "DateExpected"},
      {Status::ArrayBufferExpected, napi_arraybuffer_expected, "ArrayBufferExpected"},
      {Status::DetachableArraybufferExpected, napi_detachable_arraybuffer_expected,
       "DetachableArraybufferExpected"},
      {Status::WouldDeadlock, napi_would_deadlock, "WouldDeadlock"},
      {Status::NoExternalBuffersAllowed, napi_no_external_buffers_allowed,
       "NoExternalBuffersAllowed"},
  };
  for (const auto& row : table) {
    EXPECT_EQ(static_cast<int>(row.ours), static_cast<int>(row.napi)) << row.name;
    EXPECT_EQ(statusFromNapi(row.napi), row.ours) << row.name;
    EXPECT_EQ(statusName(row.ours), row.name);
  }
  // Whatever Node-API numbers after these (napi_cannot_run_js, say) stays Unknown.
  EXPECT_EQ(statusFromNapi(static_cast<int>(napi_no_external_buffers_allowed) + 1), Status::Unknown);
}

TEST(Status, NumbersOutsideTheTableAreUnknown) {
  for (int number : {23, 24, 1000, 1 << 20, -1}) {
    EXPECT_EQ(statusFromNapi(number), Status::Unknown) << number;
  }
  EXPECT_EQ(static_cast<int>(Status::Unknown), 1024);
  EXPECT_EQ(statusName(Status::Unknown), "Unknown");
}

TEST(ErrorText, StatusAloneOrWithMessage) {
  EXPECT_EQ(errorText(makeError(Status::NumberExpected)), "NumberExpected");
  EXPECT_EQ(errorText(makeError(Status::InvalidArg, "salt is too short")),
            "InvalidArg, salt is too short");
}

}  // namespace
}  // namespace argonite
