// Block-fill speed of every kernel this CPU supports: one G call alone, and a whole hash at
// m = 19456, t = 2, p = 1, reported as time per 1 KiB block. With the best kernel the whole
// hash also runs as Argon2i (every reference known ahead and prefetched) and Argon2d (every
// reference known only once the block before it is done), beside the latency of a dependent
// random read in an area of that size, and the parts of the hash around the passes (its
// block memory, H0 with the first blocks, the tag): together they show where the time beyond
// the kernel goes.
#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "argon2/argon2.h"
#include "argon2/engine.h"
#include "argon2/fill_memory.h"
#include "argon2/initial_hash.h"
#include "argon2/kernels.h"
#include "blocks/block_memory.h"

namespace argonite {

#if defined(ARGONITE_BENCH_AVX2_OLD)
void fillBlockAvx2Old(const Block& prev, const Block& ref, Block& next, bool withXor,
                      NextReference* following);
#endif

namespace {

void fillOneBlock(benchmark::State& state, FillBlockFn fill, bool withXor) {
  Block prev, ref, next;
  for (std::size_t k = 0; k < kBlockWords; ++k) {
    prev.v[k] = 0x0123456789abcdefull * (k + 1);
    ref.v[k] = 0xfedcba9876543210ull ^ (k << 7);
    next.v[k] = k;
  }
  for (auto _ : state) {
    fill(prev, ref, next, withXor, nullptr);
    benchmark::DoNotOptimize(next);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// Each block is the next call's previous block, as in one lane of Argon2: a call cannot start
// before the last one has finished, so this is the latency of a compression with everything
// in L1, where fill_block above lets independent calls overlap.
void fillBlockChain(benchmark::State& state, FillBlockFn fill) {
  Block blocks[2], ref;
  for (std::size_t k = 0; k < kBlockWords; ++k) {
    blocks[0].v[k] = 0x0123456789abcdefull * (k + 1);
    ref.v[k] = 0xfedcba9876543210ull ^ (k << 7);
  }
  for (auto _ : state) {
    fill(blocks[0], ref, blocks[1], false, nullptr);
    fill(blocks[1], ref, blocks[0], false, nullptr);
  }
  benchmark::DoNotOptimize(blocks);
  state.SetItemsProcessed(2 * state.iterations());
  state.counters["per_block"] = benchmark::Counter(
      2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void hashDefaultCost(benchmark::State& state, FillBlockFn fill, Argon2Variant variant) {
  Argon2Config config;  // version 0x13
  config.variant = variant;
  config.memoryCost = 19456;
  config.timeCost = 2;
  config.parallelism = 1;
  const std::vector<std::uint8_t> password = {'p', 'a', 's', 's', 'w', 'o', 'r', 'd'};
  const std::vector<std::uint8_t> salt(16, 0x5a);
  std::vector<std::uint8_t> out(32);
  for (auto _ : state) {
    // A computation gives its blocks back as it ends: a lease for each.
    MemoryLease lease = leaseFor(config);
    const auto error = computeArgon2WithKernel(fill, config, password, salt, out, lease);
    if (error) state.SkipWithError("Argon2 failed");
    benchmark::DoNotOptimize(out.data());
  }
  // m' * t block compressions per hash (plus H' and the address-free setup, included).
  const double blocks = 19456.0 * 2;
  state.counters["per_block"] = benchmark::Counter(
      blocks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One 8-byte read per 1 KiB block, each at an address the previous read gave: a random cycle
// through a 19 MiB area on huge pages, as a data-dependent reference sees memory.
void dependentRead(benchmark::State& state) {
  constexpr std::size_t kBlocks = 19456;
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const std::size_t bytes = kBlocks * kBlockBytes;
  auto* area = static_cast<Block*>(std::aligned_alloc(kHugePage, bytes));
  if (area == nullptr) {
    state.SkipWithError("no memory");
    return;
  }
  madvise(area, bytes, MADV_HUGEPAGE);
  std::vector<std::uint32_t> order(kBlocks);
  std::iota(order.begin(), order.end(), 0u);
  std::shuffle(order.begin() + 1, order.end(), std::mt19937(7));
  for (std::size_t k = 0; k < kBlocks; ++k) area[order[k]].v[0] = order[(k + 1) % kBlocks];
  std::uint64_t at = 0;
  for (auto _ : state) {
    for (int k = 0; k < 64; ++k) at = area[at].v[0];
    benchmark::DoNotOptimize(at);
  }
  state.counters["per_read"] = benchmark::Counter(
      64, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::free(area);
}

constexpr std::uint32_t kDefaultBlocks = 19456;

// The block memory of one default-cost hash: the pooled area taken and, as the call ends,
// wiped and pooled again.
void defaultBlockMemory(benchmark::State& state) {
  for (auto _ : state) {
    MemoryLease lease = MemoryLease::wait(std::uint64_t{kDefaultBlocks} * kBlockBytes);
    BlockMemory memory;
    if (!memory.allocate(lease, kDefaultBlocks)) {
      state.SkipWithError("no memory");
      return;
    }
    memory.markWritten();
    benchmark::DoNotOptimize(memory.blocks());
  }
  state.counters["per_block"] = benchmark::Counter(
      kDefaultBlocks * 2.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// What a default-cost hash computes besides its passes: H0, the first two blocks (H') and
// the tag, per block of the whole hash.
void defaultEdges(benchmark::State& state) {
  Argon2Config config;
  config.memoryCost = kDefaultBlocks;
  config.timeCost = 2;
  config.parallelism = 1;
  const std::vector<std::uint8_t> password = {'p', 'a', 's', 's', 'w', 'o', 'r', 'd'};
  const std::vector<std::uint8_t> salt(16, 0x5a);
  std::vector<Block> blocks(kDefaultBlocks);
  Argon2Instance instance;
  instance.memory = blocks.data();
  instance.blockCount = kDefaultBlocks;
  instance.lanes = 1;
  instance.laneLength = kDefaultBlocks;
  instance.segmentLength = kDefaultBlocks / kSyncPoints;
  instance.passes = 2;
  std::uint8_t tag[32];
  for (auto _ : state) {
    std::uint8_t h0[kPrehashBytes];
    initialHash(h0, config, sizeof tag, password, salt);
    fillFirstBlocks(instance, h0);
    finalizeTag(instance, tag);
    benchmark::DoNotOptimize(tag);
  }
  state.counters["per_block"] = benchmark::Counter(
      kDefaultBlocks * 2.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace
}  // namespace argonite

int main(int argc, char** argv) {
  using namespace argonite;
  std::vector<FillBlockKernel> kernels(supportedKernels().begin(), supportedKernels().end());
#if defined(ARGONITE_BENCH_AVX2_OLD)
  if (__builtin_cpu_supports("avx2")) kernels.push_back({"avx2_old", fillBlockAvx2Old});
#endif
  for (const FillBlockKernel& kernel : kernels) {
    const std::string name(kernel.name);
    benchmark::RegisterBenchmark(("fill_block/" + name).c_str(), fillOneBlock, kernel.fill, false);
    benchmark::RegisterBenchmark(("fill_block_xor/" + name).c_str(), fillOneBlock, kernel.fill,
                                 true);
    benchmark::RegisterBenchmark(("fill_block_chain/" + name).c_str(), fillBlockChain,
                                 kernel.fill);
    benchmark::RegisterBenchmark(("argon2id_m19456_t2_p1/" + name).c_str(), hashDefaultCost,
                                 kernel.fill, Argon2Variant::Argon2id)
        ->Unit(benchmark::kMillisecond);
  }
  const FillBlockKernel& best = supportedKernels().back();
  for (const auto& [label, variant] : {std::pair{"argon2i", Argon2Variant::Argon2i},
                                       std::pair{"argon2d", Argon2Variant::Argon2d}}) {
    benchmark::RegisterBenchmark(
        (std::string(label) + "_m19456_t2_p1/" + std::string(best.name)).c_str(), hashDefaultCost,
        best.fill, variant)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("dependent_read/19MiB", dependentRead);
  benchmark::RegisterBenchmark("block_memory/m19456", defaultBlockMemory);
  benchmark::RegisterBenchmark("edges/m19456_t2", defaultEdges);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
