// The Linux system layer: advice on block areas (no core dumps, huge pages for large ones) and the
// memory limit from cgroups v1 and v2 and the address-space limit.
#include "base/system_linux.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "blocks/area.h"
#include "blocks/block_memory.h"

namespace argonite {
namespace {

// The lines starting with `field` of every mapping of /proc/self/smaps that overlaps
// [start, end).
std::vector<std::string> smapsLinesOver(std::uintptr_t start, std::uintptr_t end,
                                        const std::string& field) {
  std::ifstream smaps("/proc/self/smaps");
  std::vector<std::string> lines;
  std::string line;
  bool overlapping = false;
  while (std::getline(smaps, line)) {
    unsigned long from = 0, to = 0;
    char dash = 0;
    std::istringstream fields(line);
    if (fields >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > 8) {
      overlapping = from < end && to > start;
    } else if (overlapping && line.rfind(field, 0) == 0) {
      lines.push_back(line);
    }
  }
  return lines;
}

std::vector<std::string> vmFlagsOver(std::uintptr_t start, std::uintptr_t end) {
  return smapsLinesOver(start, end, "VmFlags:");
}

// Whether advice given here shows in smaps at all: qemu's user mode accepts madvise and
// drops it, and shows the emulator's own mappings.
bool adviceShowsInSmaps() {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED) return false;
  const auto start = reinterpret_cast<std::uintptr_t>(probe);
  const bool shown = madvise(probe, page, MADV_DONTDUMP) == 0 &&
                     vmFlagsOver(start, start + page).size() == 1 &&
                     vmFlagsOver(start, start + page)[0].find(" dd") != std::string::npos;
  munmap(probe, page);
  return shown;
}

TEST(BlockAreaAdvice, AreasStayOutOfCoreDumpsAndLargeOnesAskForHugePages) {
  if (!adviceShowsInSmaps()) GTEST_SKIP() << "madvise advice does not show in smaps here";
  const struct {
    std::size_t bytes;
    bool huge;
  } cases[] = {{1024, false}, {64 << 10, false}, {1 << 20, false}, {19 << 20, true}};
  for (const auto& c : cases) {
    const BlockArea area = allocateBlockArea(c.bytes);
    ASSERT_NE(area.blocks, nullptr) << c.bytes;
    const auto start = reinterpret_cast<std::uintptr_t>(area.blocks);
    const std::vector<std::string> flags = vmFlagsOver(start, start + c.bytes);
    ASSERT_FALSE(flags.empty()) << c.bytes;
    for (const std::string& line : flags) {
      EXPECT_NE(line.find(" dd"), std::string::npos) << c.bytes << ": " << line;
      if (c.huge) {
        EXPECT_NE(line.find(" hg"), std::string::npos) << c.bytes << ": " << line;
      }
    }
    freeBlockArea(area);
  }
}

// The sum of one field ("Rss:", in kB) over the mappings of /proc/self/smaps that overlap
// [start, end).
std::uint64_t smapsKiBOver(std::uintptr_t start, std::uintptr_t end, const std::string& field) {
  std::uint64_t sum = 0;
  for (const std::string& line : smapsLinesOver(start, end, field)) {
    sum += std::stoull(line.substr(field.size()));
  }
  return sum;
}

// A made-up clock for faultInBlockArea: the first span it measures (the small pages) takes
// `first` ns, every later one (a chunk of huge pages) `later`.
std::uint64_t clockFirst = 0, clockLater = 0, clockNow = 0;
int clockCalls = 0;
std::uint64_t madeUpClock() {
  ++clockCalls;
  // Calls come in pairs, before and after each span.
  if (clockCalls % 2 == 0) clockNow += clockCalls == 2 ? clockFirst : clockLater;
  return clockNow;
}

// Hooks whose clock is the made-up one, started afresh.
FaultInHooks madeUpClockHooks(std::uint64_t first, std::uint64_t later) {
  clockFirst = first;
  clockLater = later;
  clockNow = 0;
  clockCalls = 0;
  FaultInHooks hooks;
  hooks.clock = madeUpClock;
  return hooks;
}

// Both ways a large area can be faulted in, with the real pages: huge pages all along where
// they keep up with small ones, small pages for the rest once a chunk of huge ones falls
// behind. Either way the whole area is resident afterwards.
TEST(BlockAreaFaultIn, LargeAreasTakeHugePagesOnlyWhileTheyFaultInFasterThanSmallOnes) {
  if (!adviceShowsInSmaps()) GTEST_SKIP() << "madvise advice does not show in smaps here";
  const struct {
    const char* what;
    std::uint64_t small, huge;  // ns for the small-page probe, for each chunk of huge pages
    bool hugeKept;
  } cases[] = {{"huge pages faster", 1000000, 1, true}, {"huge pages slower", 1, 1000000, false}};
  for (const auto& c : cases) {
    BlockArea area = allocateBlockArea(kPageChoiceFromBytes);
    ASSERT_NE(area.blocks, nullptr) << c.what;
    FaultInHooks hooks = madeUpClockHooks(c.small, c.huge);
    hooks.resident = [](void* sums, std::size_t bytes) {
      auto* const s = static_cast<std::size_t*>(sums);
      s[0] += bytes;
      s[1] = std::max(s[1], bytes);
    };
    std::size_t sums[2] = {0, 0};  // bytes told resident, the largest part
    hooks.context = sums;
    faultInBlockArea(area, hooks);
    EXPECT_TRUE(area.written) << c.what;
    // Parts are told as they come in (a claim counts them touched), adding up to the area.
    EXPECT_EQ(sums[0], area.bytes) << c.what;
    EXPECT_LE(sums[1], kFaultInPiece) << c.what;
    const auto start = reinterpret_cast<std::uintptr_t>(area.blocks);
    const std::uintptr_t end = start + area.bytes;
    EXPECT_GE(smapsKiBOver(start, end, "Rss:") * 1024, area.bytes) << c.what;
    // The first half is past any chunk timed before the switch, and short of the small-page
    // probe at the end.
    const std::uintptr_t middle = start + area.bytes / 2;
    const std::vector<std::string> firstHalf = vmFlagsOver(start + area.bytes / 4, middle);
    ASSERT_FALSE(firstHalf.empty()) << c.what;
    for (const std::string& line : firstHalf) {
      EXPECT_EQ(line.find(" hg") != std::string::npos, c.hugeKept) << c.what << ": " << line;
      EXPECT_EQ(line.find(" nh") != std::string::npos, !c.hugeKept) << c.what << ": " << line;
    }
    // The last page is always the small-page probe.
    for (const std::string& line : vmFlagsOver(end - 4096, end)) {
      EXPECT_NE(line.find(" nh"), std::string::npos) << c.what << ": " << line;
    }
    freeBlockArea(area);
  }
}

// A call's own large area goes through the same choice: its end is the small-page probe, whatever
// the host's pages then favour.
TEST(BlockAreaFaultIn, ALargeCallsAreaEndsInTheSmallPageProbe) {
  if (!adviceShowsInSmaps()) GTEST_SKIP() << "madvise advice does not show in smaps here";
  {
    MemoryLease lease = MemoryLease::wait(kPageChoiceFromBytes);
    BlockMemory memory;
    ASSERT_TRUE(memory.allocate(lease, kPageChoiceFromBytes / kBlockBytes));
    const auto end = reinterpret_cast<std::uintptr_t>(memory.blocks()) + kPageChoiceFromBytes;
    const std::vector<std::string> last = vmFlagsOver(end - 4096, end);
    EXPECT_FALSE(last.empty());
    for (const std::string& line : last) EXPECT_NE(line.find(" nh"), std::string::npos) << line;
    memory.markWritten();
  }
  releaseIdleBlockAreas({});  // not kept idle for the rest of the suite
}

// The requests to populate pages that one thread makes, as the kernel sees them: a seccomp
// filter on that thread turns each madvise(MADV_POPULATE_WRITE) into a SIGSYS that carries its
// length in KiB (at most 0xffff), and the request fails (the caller then touches the pages).
struct PopulateRequests {
  int count = 0;
  std::uint64_t largestKiB = 0;
  std::uint64_t totalKiB = 0;
};
std::atomic<int> seenCount{0};
std::atomic<std::uint64_t> seenLargest{0}, seenTotal{0};

void onPopulateTrapped(int, siginfo_t* info, void*) {
  constexpr int kSysSeccomp = 1;  // SYS_SECCOMP, which glibc leaves out
  if (info->si_code != kSysSeccomp) return;
  const auto kib = static_cast<std::uint64_t>(info->si_errno);
  seenCount.fetch_add(1);
  seenTotal.fetch_add(kib);
  std::uint64_t largest = seenLargest.load();
  while (kib > largest && !seenLargest.compare_exchange_weak(largest, kib)) {
  }
}

constexpr std::uint32_t argWord(int arg, bool high) {
  const bool highFirst = std::endian::native == std::endian::big;
  return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * arg +
                                    (high != highFirst ? 4 : 0));
}

// Runs `work` on a thread of its own under that filter; false where no filter can be set
// (qemu's user mode refuses them).
template <typename Work>
bool watchPopulateRequests(Work work, PopulateRequests& seen) {
  constexpr std::uint32_t kPopulateWrite = 23;  // MADV_POPULATE_WRITE
  constexpr std::uint32_t kTrapMost = SECCOMP_RET_TRAP | 0xffff;
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_madvise, 0, 10),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argWord(2, false)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kPopulateWrite, 0, 8),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argWord(1, true)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argWord(1, false)),
      BPF_STMT(BPF_ALU | BPF_RSH | BPF_K, 10),
      BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, 0xffff, 2, 0),
      BPF_STMT(BPF_ALU | BPF_OR | BPF_K, SECCOMP_RET_TRAP),
      BPF_STMT(BPF_RET | BPF_A, 0),
      BPF_STMT(BPF_RET | BPF_K, kTrapMost),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
  struct sigaction trap {}, previous{};
  trap.sa_sigaction = onPopulateTrapped;
  trap.sa_flags = SA_SIGINFO;
  sigemptyset(&trap.sa_mask);
  if (sigaction(SIGSYS, &trap, &previous) != 0) return false;
  seenCount = 0;
  seenLargest = 0;
  seenTotal = 0;
  bool filtered = false;
  std::thread watched([&] {
    filtered = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
               prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
    if (filtered) work();
  });
  watched.join();
  sigaction(SIGSYS, &previous, nullptr);
  seen = {seenCount.load(), seenLargest.load(), seenTotal.load()};
  return filtered;
}

// A request to populate pages holds the process's memory map until all of its pages are in,
// and any thread that maps or protects memory meanwhile (the JavaScript engine's) waits for it.
// So requests stay short: at most 1 MiB each, and never over huge pages (a fresh one can take
// milliseconds by itself), whichever page size a large area ends up with.
TEST(BlockAreaFaultIn, NoRequestToPopulatePagesCoversHugePagesOrMoreThanAMebibyte) {
  const std::size_t kMiB = std::size_t{1} << 20;
  const struct {
    const char* what;
    std::size_t bytes;
    std::uint64_t small, huge;  // the made-up clock, for areas that choose their page size
    std::size_t smallBytes;     // the part that takes small pages
  } cases[] = {
      {"1 MiB, small pages", kMiB, 0, 0, kMiB},
      {"64 MiB, huge pages", 64 * kMiB, 0, 0, 0},
      {"256 MiB, huge pages faster", kPageChoiceFromBytes, 1000000, 1, 8 * kMiB},
      {"256 MiB, huge pages slower", kPageChoiceFromBytes, 1, 1000000,
       kPageChoiceFromBytes - 16 * kMiB},
  };
  for (const auto& c : cases) {
    BlockArea area = allocateBlockArea(c.bytes);
    ASSERT_NE(area.blocks, nullptr) << c.what;
    FaultInHooks hooks = madeUpClockHooks(c.small, c.huge);
    PopulateRequests seen;
    if (!watchPopulateRequests([&] { faultInBlockArea(area, hooks); }, seen)) {
      freeBlockArea(area);
      GTEST_SKIP() << "no seccomp filter can be set here";
    }
    EXPECT_LE(seen.largestKiB, 1024u) << c.what << ": " << seen.count << " requests";
    // Each request rounded out to whole pages.
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    EXPECT_LE(seen.totalKiB, (c.smallBytes + seen.count * page) / 1024)
        << c.what << ": " << seen.count << " requests";
    // Refused, they were touched instead: the area is in all the same.
    const auto start = reinterpret_cast<std::uintptr_t>(area.blocks);
    EXPECT_GE(smapsKiBOver(start, start + area.bytes, "Rss:") * 1024, area.bytes) << c.what;
    freeBlockArea(area);
  }
}


// A made-up /proc and cgroup tree in a temporary directory.
class CgroupFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/argonite-cgroup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void write(const std::string& relative, const std::string& text) {
    const std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  // mountinfo lines for a v2 mount at <root>/unified and a v1 memory mount at <root>/memory,
  // each with the mount root given.
  void mounts(const std::string& v2Root, const std::string& v1Root) {
    std::string text = "22 1 0:20 / / rw - ext4 /dev/vda rw\n";
    if (!v2Root.empty()) {
      text += "42 32 0:39 " + v2Root + " " + (root_ / "unified").string() +
              " rw,relatime - cgroup2 cgroup2 rw\n";
    }
    if (!v1Root.empty()) {
      text +=
          "33 32 0:30 " + v1Root + " " + (root_ / "cpu").string() + " rw - cgroup cgroup rw,cpu\n";
      text += "36 32 0:33 " + v1Root + " " + (root_ / "memory").string() +
              " rw,relatime - cgroup cgroup rw,memory\n";
    }
    write("mountinfo", text);
  }

  MemoryLimit limit(const std::string& selfCgroup) {
    write("self_cgroup", selfCgroup);
    return cgroupMemoryLimit((root_ / "self_cgroup").c_str(), (root_ / "mountinfo").c_str());
  }

  std::filesystem::path root_;
};

constexpr std::uint64_t kMiB = 1 << 20;

TEST_F(CgroupFiles, V2TheTightestLimitAlongThePathCountsLessReclaimableCache) {
  mounts("/", "");
  write("unified/memory.stat", "anon 1\n");  // the root: no memory.max
  write("unified/app/memory.max", std::to_string(1024 * kMiB) + "\n");
  write("unified/app/memory.current", std::to_string(900 * kMiB) + "\n");
  write("unified/app/memory.stat",
        "anon 1\nfile 400\ninactive_file " + std::to_string(300 * kMiB) + "\nactive_file 5\n");
  write("unified/app/web/memory.max", "max\n");
  write("unified/app/web/memory.current", std::to_string(100 * kMiB) + "\n");
  const MemoryLimit got = limit("0::/app/web\n");
  EXPECT_EQ(got.bytes, 1024 * kMiB);
  EXPECT_EQ(got.room, (1024 - 600) * kMiB);
}

TEST_F(CgroupFiles, V1MemoryAndMemorySwapLimitsBothBind) {
  mounts("", "/");
  write("memory/memory.limit_in_bytes", "9223372036854771712\n");
  write("memory/docker/memory.limit_in_bytes", std::to_string(2048 * kMiB) + "\n");
  write("memory/docker/memory.usage_in_bytes", std::to_string(100 * kMiB) + "\n");
  write("memory/docker/c1/memory.limit_in_bytes", std::to_string(4096 * kMiB) + "\n");
  write("memory/docker/c1/memory.usage_in_bytes", std::to_string(100 * kMiB) + "\n");
  write("memory/docker/c1/memory.memsw.limit_in_bytes", std::to_string(1536 * kMiB) + "\n");
  write("memory/docker/c1/memory.memsw.usage_in_bytes", std::to_string(600 * kMiB) + "\n");
  write("memory/docker/c1/memory.stat",
        "cache 9\ntotal_inactive_file " + std::to_string(50 * kMiB) + "\n");
  const MemoryLimit got = limit("12:cpu,cpuacct:/docker/c1\n4:memory:/docker/c1\n0::/\n");
  EXPECT_EQ(got.bytes, 1536 * kMiB);
  EXPECT_EQ(got.room, (1536 - 550) * kMiB);
}

TEST_F(CgroupFiles, AContainersOwnMountRootIsItsCgroup) {
  // Without a cgroup namespace: /proc/self/cgroup names the host's path, the mount is rooted
  // at it, and the files sit at the mount point itself.
  mounts("/kubepods/pod1", "");
  write("unified/memory.max", std::to_string(512 * kMiB) + "\n");
  write("unified/memory.current", std::to_string(12 * kMiB) + "\n");
  const MemoryLimit got = limit("0::/kubepods/pod1\n");
  EXPECT_EQ(got.bytes, 512 * kMiB);
  EXPECT_EQ(got.room, 500 * kMiB);
}

TEST_F(CgroupFiles, NoLimitWhereNothingIsReadable) {
  const struct {
    const char* name;
    std::string v2Root, v1Root, self;
  } cases[] = {
      {"no cgroup mounts", "", "", "0::/app\n"},
      {"v2 without a memory.max", "/", "", "0::/app\n"},
      {"v1 without the memory controller in the process's list", "", "/", "3:cpu:/app\n"},
      {"an empty /proc/self/cgroup", "/", "/", ""},
  };
  for (const auto& c : cases) {
    mounts(c.v2Root, c.v1Root);
    const MemoryLimit got = limit(c.self);
    EXPECT_EQ(got.bytes, UINT64_MAX) << c.name;
    EXPECT_EQ(got.room, UINT64_MAX) << c.name;
  }
}

TEST(MemoryLimit, TheProcessLimitIncludesItsAddressSpaceLimit) {
  const MemoryLimit unlimited = readMemoryLimit();
  ASSERT_LT(unlimited.bytes, UINT64_MAX);  // RAM and swap at least
  EXPECT_LE(unlimited.room, unlimited.bytes);
  // In a child: the limit binds the whole process, test runner included. 2 GiB: below what
  // a 32-bit process can address.
  constexpr int kNotInForce = 3;
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{std::uint64_t{2} << 30, std::uint64_t{2} << 30};
    rlimit now{};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    // qemu's user mode accepts the call and keeps the limit to itself.
    if (getrlimit(RLIMIT_AS, &now) != 0 || now.rlim_cur != limit.rlim_cur) _exit(kNotInForce);
    const MemoryLimit got = readMemoryLimit();
    _exit(got.bytes == limit.rlim_cur && got.room < limit.rlim_cur ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == kNotInForce) GTEST_SKIP() << "RLIMIT_AS is not in force here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace argonite
