// The exports and task classes, in their order.
#pragma once

#include <node_api.h>

#include <span>

#include "base/result.h"

namespace argonite {

struct ExportEntry {
  const char* name;  // NUL-terminated for the Node-API calls that take C strings
  Result<napi_value> (*create)(napi_env env);
};

struct ClassEntry {
  const char* name;
};

// The eight exports in their order.
std::span<const ExportEntry> exportTable();

// The three inert task classes.
std::span<const ClassEntry> classTable();

// Shared constructor of the task classes: they cannot be instantiated.
napi_value classConstructorStub(napi_env env, napi_callback_info info);

}  // namespace argonite
