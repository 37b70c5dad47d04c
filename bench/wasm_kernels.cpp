// Timing entry points of the WebAssembly build for bench/wasm.js: one kernel's compressions
// alone, and a whole hash inside the module with no Node-API call around it.
#include <cstdint>
#include <span>

#include "argon2/argon2.h"
#include "argon2/engine.h"
#include "argon2/kernels.h"

namespace {

argonite::Block chain[2], reference;

}  // namespace

extern "C" __attribute__((visibility("default"))) int argonite_bench_kernel_count() {
  return static_cast<int>(argonite::supportedKernels().size());
}

// `calls` compressions with kernel `index` (supportedKernels() order), each waiting for the
// last, as one lane makes them; returns a word of the result so that none can be left out.
extern "C" __attribute__((visibility("default"))) std::uint32_t argonite_bench_fill(int index,
                                                                                   int calls) {
  const argonite::FillBlockFn fill = argonite::supportedKernels()[index].fill;
  for (std::size_t k = 0; k < argonite::kBlockWords; ++k) {
    chain[0].v[k] = 0x0123456789abcdefull * (k + 1);
    reference.v[k] = 0xfedcba9876543210ull ^ (k << 7);
  }
  for (int i = 0; i + 1 < calls; i += 2) {
    fill(chain[0], reference, chain[1], false, nullptr);
    fill(chain[1], reference, chain[0], false, nullptr);
  }
  return static_cast<std::uint32_t>(chain[0].v[0]);
}

// One Argon2id hash with kernel `index`; 0 when it succeeded.
extern "C" __attribute__((visibility("default"))) int argonite_bench_hash(std::uint32_t m,
                                                                        std::uint32_t t,
                                                                        std::uint32_t p,
                                                                        int index) {
  argonite::Argon2Config config;
  config.memoryCost = m;
  config.timeCost = t;
  config.parallelism = p;
  const std::uint8_t password[8] = {'p', 'a', 's', 's', 'w', 'o', 'r', 'd'};
  std::uint8_t salt[16] = {};
  std::uint8_t tag[32];
  argonite::MemoryLease lease = argonite::leaseFor(config);
  const auto error = argonite::computeArgon2WithKernel(argonite::supportedKernels()[index].fill,
                                                       config, password, salt, tag, lease);
  return error ? 1 : 0;
}
