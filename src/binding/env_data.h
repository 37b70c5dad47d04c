// What the module keeps for each environment that loaded it (its Node-API instance data).
#pragma once

#include <node_api.h>

#include <cstddef>

namespace argonite {

struct EnvData {
  // The environment's own setTimeout (call_later.h).
  napi_ref setTimeout = nullptr;
  // The pooled areas' release timer is armed, or its work queued (idle_release.h).
  bool releaseArmed = false;
  napi_async_work releaseWork = nullptr;
  // How many areas stay pooled after that work.
  std::size_t releaseLeft = 0;
  // The waiting asynchronous calls (async_call.cpp), opaque here; freed with the rest.
  void* calls = nullptr;
  void (*freeCalls)(void* calls) = nullptr;
};

// Made once at registration; nullptr if it could not be.
EnvData* makeEnvData(napi_env env);
EnvData* envDataOf(napi_env env);

}  // namespace argonite
