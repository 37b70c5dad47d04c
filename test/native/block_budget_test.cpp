/*
 * Checks how memory for blocks is granted, first as a pure decision and then as real reservations
 * between threads. The table feeds judgeBlockMemory made-up limits, so its verdicts do not depend
 * on the machine. The second test reads the machine's own limit and sizes its requests from it.
 * Reservations are shared by the whole process, so each one granted there is released before the
 * test ends.
 */
#include "argon2/block_budget.h"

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
  // Sizes are in MiB, and the headroom of 32 counts in each row. Beside 400 reserved, 500 needs
  // 932 of 1000 and is admitted, but 700 needs 1132 and waits. In the pool row 532 exceeds the
  // room of 500 but not the 700 there is with the pool's 200 back.
  const struct {
    const char* name;
    std::uint64_t bytes, room, pooled, reserved, idleRoom;
    BudgetVerdict verdict;
  } cases[] = {
      {"larger than the limit alone", 1000, 1000, 0, 0, 1000, BudgetVerdict::TooLarge},
      {"fits, nothing running", 500, 1000, 0, 0, 1000, BudgetVerdict::Admit},
      {"fits beside a running call that has touched all of its memory", 500, 600, 0, 400, 1000,
       BudgetVerdict::Admit},
      {"fits beside a running call that has touched none yet", 500, 1000, 0, 400, 1000,
       BudgetVerdict::Admit},
      {"not beside a running call that will touch its memory", 700, 1000, 0, 400, 1000,
       BudgetVerdict::Wait},
      {"the rest of the process grew beside the running calls", 300, 100, 0, 400, 1000,
       BudgetVerdict::Wait},
      {"no room, nothing running to wait for", 700, 600, 0, 0, 600, BudgetVerdict::TooLarge},
      {"fits once the idle pool gives its memory back", 500, 500, 200, 0, 700,
       BudgetVerdict::ReleasePool},
      {"the pool is not enough either", 700, 500, 100, 0, 600, BudgetVerdict::TooLarge},
  };
  for (const auto& c : cases) {
    const MemoryLimit limit{1024 * kMiB, c.room * kMiB};
    EXPECT_EQ(judgeBlockMemory(c.bytes * kMiB, limit, c.pooled * kMiB, c.reserved * kMiB,
                               c.idleRoom * kMiB),
              c.verdict)
        << c.name;
  }
  EXPECT_EQ(judgeBlockMemory(std::uint64_t{1} << 40, MemoryLimit{}, 0, 0, UINT64_MAX),
            BudgetVerdict::Admit)
      << "no limit known";
}

// Reservations are bookkeeping only: the sizes below are never allocated.
TEST(BlockBudget, ACallThatFitsOnlyAloneWaitsAndIsNotOvertaken) {
  const MemoryLimit limit = readMemoryLimit();
  ASSERT_GT(limit.room, 256 * kMiB);
  // Sixty percent of what is left after the headroom: one such call fits, two would need 120
  // percent. Dividing before multiplying keeps a huge limit from overflowing.
  const std::uint64_t large = (limit.room - blockMemoryHeadroom(limit.bytes)) / 10 * 6;
  EXPECT_FALSE(reserveBlockMemory(limit.bytes)) << "beyond the limit: refused, not waiting";

  ASSERT_TRUE(reserveBlockMemory(large));
  std::atomic<int> admitted{0};
  std::thread second([&] {
    if (reserveBlockMemory(large)) ++admitted;
  });
  // Gives the second call time to start waiting before the small one arrives, as the order of
  // arrival is what is tested.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // A small call would fit beside the first, but the second came before it.
  std::thread small([&] {
    if (reserveBlockMemory(kMiB)) ++admitted;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(admitted.load(), 0) << "the second beside the first, or the small one before it";
  releaseBlockMemory(large);
  // Joining first makes the count final. Once the first reservation is gone, the second and the
  // small one fit together.
  second.join();
  small.join();
  EXPECT_EQ(admitted.load(), 2);
  releaseBlockMemory(large);
  releaseBlockMemory(kMiB);
}

}  // namespace
}  // namespace argonite
