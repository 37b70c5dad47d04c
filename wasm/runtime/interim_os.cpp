// Until the system layer lands: the older names the engine still calls.
#include <sys/mman.h>
#include <unistd.h>

#include <wasm_host.h>
#include "base/memory_limit.h"
#include "hashing/random_source.h"

namespace argonite {
std::uint64_t machineMemoryBytes() {
  return std::uint64_t{ARGONITE_WASM_MAX_MEMORY};
}
Outcome fillRandom(std::span<std::uint8_t> out) {
  if (out.empty() || argonite_host_random(out.data(), out.size()) == 0) return {};
  return makeError(Status::GenericFailure, "random source failed: crypto.getRandomValues");
}
}  // namespace argonite

extern "C" {
long sysconf(int) {
  return 65536;
}
int madvise(void*, size_t, int) {
  return -1;
}
}
