// Giving idle pooled block areas back: the environment's release timer.
#include "binding/idle_release.h"

#include "binding/call_later.h"
#include "binding/env_data.h"
#include "blocks/block_memory.h"

namespace argonite {
namespace {

// Slightly after the idle time, so the area pooled just before arming is due when it fires.
constexpr double kDelayMs = static_cast<double>(kBlockAreaIdleTime.count()) + 100;

napi_value onTimer(napi_env env, napi_callback_info) {
  EnvData* data = envDataOf(env);
  if (data != nullptr) data->releaseArmed = false;
  if (releaseDueBlockAreas() > 0) scheduleBlockAreaRelease(env);
  return nullptr;
}

void releaseAtTeardown(void* /* the load's napi_env */) {
  releaseIdleBlockAreas({});
}

}  // namespace

void prepareBlockAreaRelease(napi_env env) {
  // Node refuses a hook registered twice with the same argument, and a second load into the
  // same environment (the require cache cleared) registers again: each load's own napi_env
  // tells them apart.
  napi_add_env_cleanup_hook(env, releaseAtTeardown, env);
}

void scheduleBlockAreaRelease(napi_env env) {
  EnvData* data = envDataOf(env);
  if (data == nullptr || data->releaseArmed || pooledBlockAreaCount() == 0) return;
  data->releaseArmed = callLater(env, "releaseBlockAreas", onTimer, kDelayMs);
}

}  // namespace argonite
