// The module's entry point and its exports: the enums, the six functions (each operation
// through its two drivers), the inert task classes; registered once per environment.
#include <node_api.h>

#include <array>
#include <atomic>
#include <cstring>
#include <span>

#include "base/system.h"
#include "binding/async_call.h"
#include "binding/call_later.h"
#include "binding/env_data.h"
#include "binding/idle_release.h"
#include "binding/js_error.h"
#include "binding/operations.h"
#include "binding/job.h"

namespace argonite {
namespace {

struct ExportEntry {
  const char* name;  // NUL-terminated for the Node-API calls that take C strings
  Result<napi_value> (*create)(napi_env env);
};

struct ClassEntry {
  const char* name;
};

struct EnumMember {
  const char* name;
  int32_t value;
};

Result<napi_value> createEnum(napi_env env, std::span<const EnumMember> members,
                              const char* setFailure) {
  napi_value object = nullptr;
  napi_status status = napi_create_object(env, &object);
  if (status != napi_ok) return napiError(status, "Failed to create napi object");
  for (const EnumMember& member : members) {
    napi_value number = nullptr;
    status = napi_create_int32(env, member.value, &number);
    if (status != napi_ok) {
      return napiError(status, "Failed to convert i32 into a JavaScript number");
    }
    status = napi_set_named_property(env, object, member.name, number);
    if (status != napi_ok) return napiError(status, setFailure);
  }
  return object;
}

constexpr std::array<EnumMember, 3> kAlgorithmMembers = {
    {{"Argon2d", 0}, {"Argon2i", 1}, {"Argon2id", 2}}};
constexpr std::array<EnumMember, 2> kVersionMembers = {{{"V0x10", 0}, {"V0x13", 1}}};

// "Failed to defined": callers match on these texts word for word, so they stay as they are.
Result<napi_value> createAlgorithm(napi_env env) {
  return createEnum(env, kAlgorithmMembers, "Failed to defined enum `Algorithm`");
}

Result<napi_value> createVersion(napi_env env) {
  return createEnum(env, kVersionMembers, "Failed to defined enum `Version`");
}

// One creator per function export; the failure message names the internal operation.
template <const char* Name, const char* Failure, napi_callback Callback>
Result<napi_value> createFunction(napi_env env) {
  napi_value function = nullptr;
  napi_status status =
      napi_create_function(env, Name, std::strlen(Name), Callback, nullptr, &function);
  if (status != napi_ok) return napiError(status, Failure);
  return function;
}

#define ARGONITE_FUNCTION_EXPORT(js, internal, callback)                           \
  constexpr char k_##js[] = #js;                                                   \
  constexpr char k_##js##Failure[] = "Failed to register function `" internal "`"; \
  constexpr ExportEntry js##Entry{k_##js, &createFunction<k_##js, k_##js##Failure, callback>};

ARGONITE_FUNCTION_EXPORT(hash, "hash", runAsync<HashOperation>)
ARGONITE_FUNCTION_EXPORT(hashSync, "hash_sync", runSync<HashOperation>)
ARGONITE_FUNCTION_EXPORT(hashRaw, "hash_raw", runAsync<RawHashOperation>)
ARGONITE_FUNCTION_EXPORT(hashRawSync, "hash_raw_sync", runSync<RawHashOperation>)
ARGONITE_FUNCTION_EXPORT(verify, "verify", runAsync<VerifyOperation>)
ARGONITE_FUNCTION_EXPORT(verifySync, "verify_sync", runSync<VerifyOperation>)

#undef ARGONITE_FUNCTION_EXPORT

constexpr std::array<ExportEntry, 8> kExports = {{
    {"Algorithm", &createAlgorithm},
    {"Version", &createVersion},
    hashEntry,
    hashSyncEntry,
    hashRawEntry,
    hashRawSyncEntry,
    verifyEntry,
    verifySyncEntry,
}};

constexpr std::array<ClassEntry, 3> kClasses = {{{"HashTask"}, {"RawHashTask"}, {"VerifyTask"}}};

// Shared constructor of the task classes: they cannot be instantiated.
napi_value classConstructorStub(napi_env env, napi_callback_info) {
  napi_throw_error(env, nullptr, "Class contains no `constructor`, can not new it!");
  return nullptr;
}


std::atomic<bool> registrationPending{true};
std::atomic<bool> registrationDone{false};

// The first environment registers at once; any other waits until it has finished.
void passGate() {
  if (registrationPending.exchange(false)) return;
  registrationDone.wait(false);
}

String failureMessage(const char* prefix, const char* name) {
  String message = toString(prefix);
  message += name;
  message += '`';
  return message;
}

void registerExports(napi_env env, napi_value exports) {
  for (const ExportEntry& entry : kExports) {
    Result<napi_value> value = entry.create(env);
    if (!value) {
      throwError(env, std::move(value).error());
      continue;
    }
    napi_status status = napi_set_named_property(env, exports, entry.name, value.value());
    if (status != napi_ok) {
      throwError(env, Error{statusFromNapi(status),
                            failureMessage("Failed to register export `", entry.name)});
    }
  }
}

void registerClasses(napi_env env, napi_value exports) {
  for (const ClassEntry& entry : kClasses) {
    auto fail = [&](napi_status status) {
      throwError(env, Error{statusFromNapi(status),
                            failureMessage("Failed to register class `", entry.name)});
    };
    napi_value constructor = nullptr;
    napi_status status = napi_define_class(env, entry.name, std::strlen(entry.name),
                                           classConstructorStub, nullptr, 0, nullptr, &constructor);
    if (status != napi_ok) {
      fail(status);
      continue;
    }
    // Held for the life of the process, as the class identity.
    napi_ref reference = nullptr;
    napi_create_reference(env, constructor, 1, &reference);
    status = napi_set_named_property(env, exports, entry.name, constructor);
    if (status != napi_ok) fail(status);
  }
}

}  // namespace
}  // namespace argonite

extern "C" NAPI_MODULE_EXPORT napi_value napi_register_module_v1(napi_env env, napi_value exports) {
  // Whichever environment loads first may be the first to go; the code must outlive it.
  argonite::pinModule();
  argonite::passGate();
  argonite::registerExports(env, exports);
  argonite::registerClasses(env, exports);
  argonite::makeEnvData(env);
  argonite::prepareBlockAreaRelease(env);
  argonite::prepareCallLater(env);
  argonite::prepareCalls(env);
  argonite::registrationDone.store(true);
  argonite::registrationDone.notify_all();
  return exports;
}
