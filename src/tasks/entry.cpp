// The module's entry point: registers the exports and the task classes once.
#include <node_api.h>

#include <atomic>
#include <cstring>

#include "base/system.h"
#include "module/block_area_release.h"
#include "module/env_data.h"
#include "tasks/async_task.h"
#include "tasks/export_table.h"
#include "module/js_error.h"
#include "module/napi_error.h"

namespace argonite {
namespace {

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
  for (const ExportEntry& entry : exportTable()) {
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
  for (const ClassEntry& entry : classTable()) {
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
  argonite::prepareCalls(env);
  argonite::registrationDone.store(true);
  argonite::registrationDone.notify_all();
  return exports;
}
