// Giving idle pooled block areas back: the environment's release timer.
#include "binding/idle_release.h"

#include "base/system.h"
#include "binding/call_later.h"
#include "binding/env_data.h"
#include "blocks/block_memory.h"

namespace argonite {
namespace {

// Slightly after the idle time, so the area pooled just before arming is due when it fires.
constexpr double kDelayMs = static_cast<double>(kBlockAreaIdleTime.count()) + 100;

// Handing an area back has the kernel free each of its pages, a good part of a second for a
// GiB of small pages: on a pool thread, so the event loop goes on meanwhile.
void releaseOnPoolThread(napi_env /* env */, void* data) {
  static_cast<EnvData*>(data)->releaseLeft = releaseDueBlockAreas();
}

void released(napi_env env, napi_status status, void* raw) {
  auto* data = static_cast<EnvData*>(raw);
  napi_delete_async_work(env, data->releaseWork);
  data->releaseWork = nullptr;
  data->releaseArmed = false;
  // Cancelled: the environment is ending, and its teardown frees what is pooled.
  if (status == napi_ok && data->releaseLeft > 0) scheduleBlockAreaRelease(env);
}

bool queueRelease(napi_env env, EnvData& data) {
  napi_value name = nullptr;
  if (napi_create_string_utf8(env, "releaseBlockAreas", NAPI_AUTO_LENGTH, &name) != napi_ok ||
      napi_create_async_work(env, nullptr, name, releaseOnPoolThread, released, &data,
                             &data.releaseWork) != napi_ok) {
    return false;
  }
  if (napi_queue_async_work(env, data.releaseWork) == napi_ok) return true;
  napi_delete_async_work(env, data.releaseWork);
  data.releaseWork = nullptr;
  return false;
}

napi_value onTimer(napi_env env, napi_callback_info) {
  EnvData* data = envDataOf(env);
  // The WebAssembly build's work would start its workers for what is only bookkeeping there.
  if (data != nullptr && systemTakesMemoryBack() && queueRelease(env, *data)) return nullptr;
  // Or no work can be queued: here, then.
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
