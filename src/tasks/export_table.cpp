// The exports and task classes: the enums, the six functions, the classes.
#include "tasks/export_table.h"

#include <array>
#include <cstring>

#include "module/napi_error.h"
#include "module/sync_callbacks.h"
#include "tasks/async_exports.h"

namespace argonite {
namespace {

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

ARGONITE_FUNCTION_EXPORT(hash, "hash", hashCallback)
ARGONITE_FUNCTION_EXPORT(hashSync, "hash_sync", hashSyncCallback)
ARGONITE_FUNCTION_EXPORT(hashRaw, "hash_raw", hashRawCallback)
ARGONITE_FUNCTION_EXPORT(hashRawSync, "hash_raw_sync", hashRawSyncCallback)
ARGONITE_FUNCTION_EXPORT(verify, "verify", verifyCallback)
ARGONITE_FUNCTION_EXPORT(verifySync, "verify_sync", verifySyncCallback)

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

}  // namespace

std::span<const ExportEntry> exportTable() {
  return kExports;
}

std::span<const ClassEntry> classTable() {
  return kClasses;
}

napi_value classConstructorStub(napi_env env, napi_callback_info) {
  napi_throw_error(env, nullptr, "Class contains no `constructor`, can not new it!");
  return nullptr;
}

}  // namespace argonite
