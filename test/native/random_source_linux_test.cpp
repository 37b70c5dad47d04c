// The Linux random source: every length on getrandom and on the devices, distinct draws across
// threads, and failures as errors.
#include "base/system_linux.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <set>
#include <thread>
#include <vector>

namespace argonite {
namespace {

using Fill = Outcome (*)(std::span<std::uint8_t>);

// A buffer of `length` bytes is filled when neither end is still the sentinel it started as
// (a false failure needs 16 random bytes to match, odds of 2^-128).
bool fillsWholeBuffer(Fill fill, std::size_t length) {
  for (std::uint8_t sentinel : {0x00, 0xff}) {
    std::vector<std::uint8_t> buffer(length, sentinel);
    if (!fill(buffer)) return false;
    const auto isSentinel = [&](std::uint8_t b) { return b == sentinel; };
    if (std::all_of(buffer.begin(), buffer.begin() + 16, isSentinel)) return false;
    if (std::all_of(buffer.end() - 16, buffer.end(), isSentinel)) return false;
  }
  return true;
}

const struct {
  const char* name;
  Fill fill;
} kPaths[] = {
    {"getrandom", fillRandom},
    {"/dev/urandom", fillRandomFromDevices},
};

TEST(RandomSource, FillsEveryLengthOnBothPaths) {
  for (const auto& path : kPaths) {
    std::array<std::uint8_t, 1> none{};
    EXPECT_TRUE(path.fill(std::span(none).first(0))) << path.name;
    for (std::size_t length : {16u, 257u, 4096u, 1u << 20}) {
      EXPECT_TRUE(fillsWholeBuffer(path.fill, length)) << path.name << " " << length;
    }
  }
}

TEST(RandomSource, TwoDrawsDiffer) {
  for (const auto& path : kPaths) {
    std::array<std::uint8_t, 16> first{}, second{};
    ASSERT_TRUE(path.fill(first));
    ASSERT_TRUE(path.fill(second));
    EXPECT_NE(first, second) << path.name;
  }
}

TEST(RandomSource, ConcurrentDrawsAreAllDistinct) {
  constexpr int kThreads = 8;
  constexpr int kDraws = 500;
  std::vector<std::vector<std::array<std::uint8_t, 16>>> draws(kThreads);
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      draws[t].resize(kDraws);
      // Half the threads take the device path, so both run at once.
      const Fill fill = t % 2 == 0 ? fillRandom : fillRandomFromDevices;
      for (auto& draw : draws[t]) failures[t] += fill(draw) ? 0 : 1;
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::array<std::uint8_t, 16>> distinct;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0) << "thread " << t;
    distinct.insert(draws[t].begin(), draws[t].end());
  }
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kDraws));
}

constexpr int kNoSeccomp = 100;

// Runs `body` in a child process in which getrandom fails with `errorNumber` (a seccomp
// filter, as a sandbox would install) and returns the child's exit status.
int inChildWithGetrandomFailing(int errorNumber, int (*body)()) {
  const pid_t child = fork();
  if (child == 0) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(errorNumber)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) _exit(kNoSeccomp);
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) _exit(kNoSeccomp);
    std::array<std::uint8_t, 8> probe{};
    if (syscall(SYS_getrandom, probe.data(), probe.size(), 0) != -1 || errno != errorNumber) {
      _exit(kNoSeccomp + 1);  // the filter is not in force
    }
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(RandomSource, WithoutGetrandomTheDevicesServeAndOtherFailuresAreErrors) {
  const auto fallsBack = [] { return fillsWholeBuffer(fillRandom, 4096) ? 0 : 1; };
  // EIO is neither "missing" nor "forbidden": no fallback, an Error instead of an abort.
  const auto reportsError = [] {
    std::array<std::uint8_t, 16> buffer{};
    Outcome outcome = fillRandom(buffer);
    if (outcome) return 1;
    return outcome.error().status == Status::GenericFailure && !outcome.error().message.empty() ? 0
                                                                                                : 2;
  };
  const struct {
    int errorNumber;
    int (*body)();
  } cases[] = {{ENOSYS, fallsBack}, {EPERM, fallsBack}, {EIO, reportsError}};
  for (const auto& c : cases) {
    const int status = inChildWithGetrandomFailing(c.errorNumber, c.body);
    if (status == kNoSeccomp) GTEST_SKIP() << "seccomp filters unavailable here";
    EXPECT_EQ(status, 0) << "getrandom failing with errno " << c.errorNumber;
  }
}

}  // namespace
}  // namespace argonite
