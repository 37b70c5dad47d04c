// Per-environment data: made at registration, freed when the environment ends.
#include "binding/env_data.h"

#include "base/memory.h"

namespace argonite {
namespace {

// Keeps one EnvData for each environment as its Node-API instance data, so callbacks find it from
// the napi_env alone. The finalizer frees the waiting calls through the function stored beside
// them, as their type is opaque here.
void finalizeEnvData(napi_env env, void* data, void*) {
  auto* envData = static_cast<EnvData*>(data);
  if (envData->setTimeout != nullptr) napi_delete_reference(env, envData->setTimeout);
  if (envData->freeCalls != nullptr) envData->freeCalls(envData->calls);
  miDelete(envData);
}

}  // namespace

EnvData* makeEnvData(napi_env env) {
  auto* data = miNew<EnvData>();
  if (napi_set_instance_data(env, data, finalizeEnvData, nullptr) != napi_ok) {
    // No finalizer was registered, so the object is still owned here.
    miDelete(data);
    return nullptr;
  }
  return data;
}

EnvData* envDataOf(napi_env env) {
  void* data = nullptr;
  if (napi_get_instance_data(env, &data) != napi_ok) return nullptr;
  return static_cast<EnvData*>(data);
}

}  // namespace argonite
