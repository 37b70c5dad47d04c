// Admission under the memory limit: the budget's verdicts, one queue in order of arrival, untouched
// memory of an admitted call counted as used, a withdrawn claim never decided.
#include "blocks/admission.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace argonite {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;

TEST(BlockBudget, Verdicts) {
  // A 1 GiB limit leaves 32 MiB of headroom beside the blocks.
  ASSERT_EQ(blockMemoryHeadroom(1024 * kMiB), 32 * kMiB);
  const struct {
    const char* name;
    std::uint64_t bytes, room, pooled, untouched, reserved;
    BudgetVerdict verdict;
  } cases[] = {
      {"larger than the limit alone", 1000, 1000, 0, 0, 0, BudgetVerdict::TooLarge},
      {"fits, nothing running", 500, 1000, 0, 0, 0, BudgetVerdict::Admit},
      {"fits beside a running call that has touched all of its memory", 500, 600, 0, 0, 400,
       BudgetVerdict::Admit},
      {"not beside a running call that has touched none of it yet", 700, 1000, 0, 400, 400,
       BudgetVerdict::Wait},
      {"the application grew beside a call that has touched none of its blocks", 250, 674, 0, 500,
       500, BudgetVerdict::Wait},
      {"the rest of the process grew beside the running calls", 300, 100, 0, 0, 400,
       BudgetVerdict::Wait},
      {"no room, nothing running to wait for", 700, 600, 0, 0, 0, BudgetVerdict::TooLarge},
      {"fits once the idle pool gives its memory back", 500, 500, 200, 0, 0,
       BudgetVerdict::ReleasePool},
      // The room after it may be more than room plus pool: an idle area between two free gaps
      // joins them (the WebAssembly build's one memory).
      {"idle areas go back before a refusal", 700, 500, 100, 0, 0, BudgetVerdict::ReleasePool},
      {"idle areas go back before a wait", 700, 500, 100, 400, 400, BudgetVerdict::ReleasePool},
      {"nothing pooled, nothing running", 700, 500, 0, 0, 0, BudgetVerdict::TooLarge},
  };
  for (const auto& c : cases) {
    const MemoryLimit limit{1024 * kMiB, c.room * kMiB};
    EXPECT_EQ(judgeBlockMemory(c.bytes * kMiB, limit, c.pooled * kMiB, c.untouched * kMiB,
                               c.reserved * kMiB),
              c.verdict)
        << c.name;
  }
  EXPECT_EQ(judgeBlockMemory(std::uint64_t{1} << 40, MemoryLimit{}, 0, 0, 0), BudgetVerdict::Admit)
      << "no limit known";
}

// Claims are bookkeeping only: the sizes below are never allocated.
TEST(BlockBudget, ACallThatFitsOnlyAloneWaitsAndIsNotOvertaken) {
  const MemoryLimit limit = readMemoryLimit();
  ASSERT_GT(limit.room, 256 * kMiB);
  const std::uint64_t large = (limit.room - blockMemoryHeadroom(limit.bytes)) / 10 * 6;
  EXPECT_FALSE(MemoryLease::wait(limit.bytes).admitted()) << "beyond the limit: refused";

  // Never touched, so the first counts in full however much room the limit shows.
  MemoryLease first = MemoryLease::wait(large);
  ASSERT_TRUE(first.admitted());
  MemoryLease second, small;
  std::atomic<int> admitted{0};
  std::thread secondThread([&] {
    second = MemoryLease::wait(large);
    if (second.admitted()) ++admitted;
  });
  const auto until = [](std::uint64_t count) {
    for (int k = 0; k < 5000 && waitingClaims() < count; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return waitingClaims();
  };
  ASSERT_EQ(until(1), 1u);
  // A small call would fit beside the first, but the second came before it.
  std::thread smallThread([&] {
    small = MemoryLease::wait(kMiB);
    if (small.admitted()) ++admitted;
  });
  EXPECT_EQ(until(2), 2u);
  MemoryClaim now;
  now.blockBytes = kMiB;
  EXPECT_EQ(claimMemory(now, false), MemoryClaim::State::Busy)
      << "a call that cannot wait does not go ahead of waiting ones";
  EXPECT_EQ(admitted.load(), 0) << "the second beside the first, or the small one before it";
  first = MemoryLease();
  secondThread.join();
  smallThread.join();
  EXPECT_EQ(admitted.load(), 2);
  second = MemoryLease();
  small = MemoryLease();
  EXPECT_EQ(reservedMemoryBytes(), 0u);
}

// What an admitted call has not touched yet is not free, however much room the limit shows.
TEST(BlockBudget, UntouchedMemoryOfAnAdmittedCallIsNotFree) {
  const MemoryLimit limit = readMemoryLimit();
  const std::uint64_t half = (limit.room - blockMemoryHeadroom(limit.bytes)) / 10 * 6;
  MemoryClaim first, second;
  first.blockBytes = half;
  ASSERT_EQ(claimMemory(first, false), MemoryClaim::State::Admitted);
  second.blockBytes = half;
  EXPECT_EQ(claimMemory(second, false), MemoryClaim::State::Busy)
      << "the first call's blocks, untouched, counted as free";
  // Busy is for what fits once others are done; what can never fit is refused.
  MemoryClaim never;
  never.blockBytes = limit.bytes;
  EXPECT_EQ(claimMemory(never, false), MemoryClaim::State::Refused);
  releaseClaimBlocks(first);
}

// A waiting claim leaves the queue at once, and the one behind it moves up.
TEST(BlockBudget, AWithdrawnClaimIsNeverDecided) {
  const MemoryLimit limit = readMemoryLimit();
  const std::uint64_t large = (limit.room - blockMemoryHeadroom(limit.bytes)) / 10 * 6;
  static std::atomic<int> decided{0};
  decided = 0;
  MemoryClaim running, waiting, behind;
  running.blockBytes = large;
  ASSERT_EQ(claimMemory(running, true), MemoryClaim::State::Admitted);
  for (MemoryClaim* claim : {&waiting, &behind}) {
    claim->blockBytes = large;
    claim->decided = [](MemoryClaim&) { ++decided; };
    ASSERT_EQ(claimMemory(*claim, true), MemoryClaim::State::Waiting);
  }
  EXPECT_TRUE(withdrawClaim(waiting));
  EXPECT_FALSE(withdrawClaim(waiting));
  EXPECT_EQ(waitingClaims(), 1u);
  releaseClaimBlocks(running);
  EXPECT_EQ(decided.load(), 1);
  EXPECT_EQ(behind.state, MemoryClaim::State::Admitted);
  EXPECT_EQ(waiting.state, MemoryClaim::State::Withdrawn);
  EXPECT_FALSE(withdrawClaim(behind)) << "decided already";
  releaseClaimBlocks(behind);
  EXPECT_EQ(reservedMemoryBytes(), 0u);
}

}  // namespace
}  // namespace argonite
