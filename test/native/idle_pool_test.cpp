// The pool of idle block areas: reuse by size, its bounds, wiping, release after the idle time, and
// hashes that do not depend on what a reused area held.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "argon2/argon2.h"
#include "blocks/block_memory.h"
#include "blocks/idle_pool.h"

namespace argonite {
namespace {

// Each test runs in its own process, but starts from an empty pool all the same.
class BlockAreaPool : public ::testing::Test {
 protected:
  void SetUp() override { releaseIdleBlockAreas({}); }
  void TearDown() override { releaseIdleBlockAreas({}); }
};

// Block memory on a lease of its own, as code outside the addon's calls takes it.
struct LeasedBlocks {
  MemoryLease lease;
  BlockMemory memory;  // goes before its lease
  [[nodiscard]] bool allocate(std::uint64_t blocks) {
    lease = MemoryLease::wait(blocks * kBlockBytes);
    return memory.allocate(lease, blocks);
  }
  Block* blocks() const { return memory.blocks(); }
  void markWritten() { memory.markWritten(); }
};

Block* areaOf(std::uint64_t blocks) {
  LeasedBlocks memory;
  EXPECT_TRUE(memory.allocate(blocks));
  memory.blocks()[blocks - 1].v[0] = 1;
  memory.markWritten();
  return memory.blocks();
}

TEST_F(BlockAreaPool, AFinishedAreaServesTheNextCallOfItsSizeOnly) {
  Block* first = areaOf(64);
  EXPECT_EQ(pooledBlockAreaCount(), 1u);
  {
    LeasedBlocks other;
    ASSERT_TRUE(other.allocate(72));
    EXPECT_NE(other.blocks(), first);
    EXPECT_EQ(pooledBlockAreaCount(), 1u);
    LeasedBlocks same;
    ASSERT_TRUE(same.allocate(64));
    EXPECT_EQ(same.blocks(), first);
    EXPECT_EQ(pooledBlockAreaCount(), 0u);
  }
  EXPECT_EQ(pooledBlockAreaCount(), 2u);
}

TEST_F(BlockAreaPool, HoldsABoundedNumberOfAreas) {
  // Alive at once, so every one is a separate area when they come back.
  std::vector<LeasedBlocks> held(kMaxPooledBlockAreas + 3);
  for (LeasedBlocks& memory : held) ASSERT_TRUE(memory.allocate(16));
  held.clear();
  EXPECT_EQ(pooledBlockAreaCount(), kMaxPooledBlockAreas);
}

TEST_F(BlockAreaPool, APooledAreaHoldsNoBlocks) {
  constexpr std::uint64_t kBlocks = 24;
  {
    LeasedBlocks memory;
    ASSERT_TRUE(memory.allocate(kBlocks));
    memory.markWritten();
    for (std::uint64_t k = 0; k < kBlocks; ++k) memory.blocks()[k].v[k % kBlockWords] = ~k;
  }
  LeasedBlocks again;
  ASSERT_TRUE(again.allocate(kBlocks));
  for (std::uint64_t k = 0; k < kBlocks; ++k) {
    for (std::uint64_t word : again.blocks()[k].v) ASSERT_EQ(word, 0u) << "block " << k;
  }
}

TEST_F(BlockAreaPool, ALargeNewAreaEmptiesThePoolFirst) {
  areaOf(32);
  areaOf(40);
  // Untouched, so only address space: the pool's whole share.
  LeasedBlocks large;
  if (!large.allocate(pooledBlockAreaBytesLimit() / kBlockBytes)) GTEST_SKIP() << "no room";
  EXPECT_EQ(pooledBlockAreaCount(), 0u);
}

TEST_F(BlockAreaPool, IdleAreasAreReleasedAndRecentOnesKept) {
  areaOf(32);
  areaOf(40);
  EXPECT_EQ(releaseIdleBlockAreas(std::chrono::hours(1)), 2u);
  EXPECT_EQ(releaseIdleBlockAreas(std::chrono::milliseconds(0)), 0u);
  EXPECT_EQ(pooledBlockAreaCount(), 0u);
}

TEST_F(BlockAreaPool, AnAreaIdleLongerThanTheIdleTimeGoesAtTheNextCall) {
  areaOf(32);
  // Only time passes; asking for another size is what notices the idle area.
  const auto due = std::chrono::steady_clock::now() + kBlockAreaIdleTime;
  while (std::chrono::steady_clock::now() <= due) {
  }
  LeasedBlocks memory;
  ASSERT_TRUE(memory.allocate(48));
  EXPECT_EQ(pooledBlockAreaCount(), 0u);
}

TEST_F(BlockAreaPool, ALargeAreaOutwaitsTheIdleTimeOfSmallOnes) {
  constexpr std::uint64_t kLargeBlocks = kLargeBlockAreaBytes / kBlockBytes;
  if (kLargeBlockAreaBytes > pooledBlockAreaBytesLimit()) GTEST_SKIP() << "pool share too small";
  Block* const large = areaOf(kLargeBlocks);
  areaOf(32);
  ASSERT_EQ(pooledBlockAreaCount(), 2u);
  const auto due = std::chrono::steady_clock::now() + kBlockAreaIdleTime;
  while (std::chrono::steady_clock::now() <= due) {
  }
  EXPECT_EQ(releaseDueBlockAreas(), 1u);
  LeasedBlocks again;
  ASSERT_TRUE(again.allocate(kLargeBlocks));
  EXPECT_EQ(again.blocks(), large);
}

// Hashes one after another in one reused area give the same as in fresh ones.
TEST_F(BlockAreaPool, HashesDoNotDependOnWhatAReusedAreaHeld) {
  Argon2Config config;
  config.memoryCost = 64;
  config.timeCost = 3;
  config.parallelism = 2;
  const std::vector<std::uint8_t> salt(16, 0x33);
  auto hash = [&](std::vector<std::uint8_t> password) {
    std::vector<std::uint8_t> out(32);
    MemoryLease lease = leaseFor(config);
    EXPECT_FALSE(computeArgon2(config, password, salt, out, lease).has_value());
    return out;
  };
  const auto fresh = hash({'a', 'b', 'c'});
  EXPECT_EQ(pooledBlockAreaCount(), 1u);
  const auto other = hash({'x', 'y', 'z'});
  EXPECT_NE(fresh, other);
  EXPECT_EQ(hash({'a', 'b', 'c'}), fresh);
  releaseIdleBlockAreas({});
  EXPECT_EQ(hash({'x', 'y', 'z'}), other);
}

}  // namespace
}  // namespace argonite
