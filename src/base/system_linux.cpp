// The Linux side of base/system.h: madvise, getrandom, cgroups and resource limits, dlopen.
#include "base/system_linux.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>
#if defined(__arm__)
#include <asm/hwcap.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>

#include "base/memory.h"

namespace argonite {
namespace {

// ---- Pages ----

std::uintptr_t roundDown(std::uintptr_t value, std::size_t granule) {
  return value - value % granule;
}

std::uintptr_t roundUp(std::uintptr_t value, std::size_t granule) {
  return roundDown(value + granule - 1, granule);
}

// ---- Randomness ----

Error randomFailure(const char* what, int errorNumber) {
  char message[96];
  std::snprintf(message, sizeof message, "random source failed: %s (errno %d)", what, errorNumber);
  return makeError(Status::GenericFailure, message);
}

// Once /dev/random has been readable, the kernel pool is initialised for good.
std::atomic<bool> poolReady{false};

Outcome waitForPool() {
  if (poolReady.load(std::memory_order_acquire)) return {};
  const int fd = ::open("/dev/random", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return randomFailure("cannot open /dev/random", errno);
  pollfd request{fd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&request, 1, -1);
  } while (ready < 0 && errno == EINTR);
  const int pollError = errno;
  ::close(fd);
  if (ready < 0) return randomFailure("cannot poll /dev/random", pollError);
  poolReady.store(true, std::memory_order_release);
  return {};
}

// ---- Memory limits ----

constexpr std::uint64_t kNoLimit = UINT64_MAX;
// cgroup v1 writes "no limit" as the largest page count in bytes (2^63 less a page).
constexpr std::uint64_t kUnlimitedFrom = std::uint64_t{1} << 62;

// Reads a small file (procfs, cgroupfs) whole into `buffer`, NUL-terminated; false if it
// cannot be read.
bool readFile(const char* path, char* buffer, std::size_t size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done + 1 < size) {
    const ssize_t n = ::read(fd, buffer + done, size - 1 - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  buffer[done] = '\0';
  return done > 0;
}

bool parseNumber(std::string_view text, std::uint64_t& value) {
  value = 0;
  std::size_t k = 0;
  for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) {
    const std::uint64_t digit = static_cast<std::uint64_t>(text[k] - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return k > 0;
}

// A limit file: a number of bytes, or "max" (v2) / a huge number (v1) for none.
std::uint64_t readLimitFile(const char* path) {
  char text[64];
  std::uint64_t value = 0;
  if (!readFile(path, text, sizeof text) || !parseNumber(text, value)) return kNoLimit;
  return value >= kUnlimitedFrom ? kNoLimit : value;
}

std::uint64_t readNumberFile(const char* path) {
  char text[64];
  std::uint64_t value = 0;
  return readFile(path, text, sizeof text) && parseNumber(text, value) ? value : 0;
}

// The value of "key N" in a memory.stat file; 0 when absent.
std::uint64_t readStat(const char* path, std::string_view key) {
  char text[16384];
  if (!readFile(path, text, sizeof text)) return 0;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ' ') {
      std::uint64_t value = 0;
      return parseNumber(line.substr(key.size() + 1), value) ? value : 0;
    }
  }
  return 0;
}

void tighten(MemoryLimit& limit, std::uint64_t bytes, std::uint64_t used) {
  if (bytes == kNoLimit) return;
  limit.bytes = std::min(limit.bytes, bytes);
  limit.room = std::min(limit.room, bytes > used ? bytes - used : 0);
}

using Path = String;

// A cgroup directory whose memory limit applies to the process.
struct CgroupDir {
  Path path;
  bool v2 = false;
};

// The process's cgroup and its ancestors, in both hierarchies; deeper ones are not followed.
struct CgroupDirs {
  static constexpr std::size_t kCapacity = 32;
  CgroupDir dirs[kCapacity];
  std::size_t count = 0;

  void add(const Path& path, bool v2) {
    if (count < kCapacity) dirs[count++] = CgroupDir{path, v2};
  }
  const CgroupDir* begin() const { return dirs; }
  const CgroupDir* end() const { return dirs + count; }
};

Path join(const Path& dir, const char* name) {
  Path path = dir;
  path += '/';
  path += name;
  return path;
}

// The kernel's limit is charged against usage less the page cache it can drop first; the
// inactive file pages are what it drops without a fight (what container runtimes report as
// the working set, too).
void tightenByCgroup(MemoryLimit& limit, const CgroupDir& dir) {
  const auto workingSet = [&](const char* usageFile, const char* inactiveKey) {
    const std::uint64_t usage = readNumberFile(join(dir.path, usageFile).c_str());
    const std::uint64_t inactive = readStat(join(dir.path, "memory.stat").c_str(), inactiveKey);
    return usage - std::min(usage, inactive);
  };
  if (dir.v2) {
    const std::uint64_t max = readLimitFile(join(dir.path, "memory.max").c_str());
    if (max != kNoLimit) tighten(limit, max, workingSet("memory.current", "inactive_file"));
    return;
  }
  const std::uint64_t ram = readLimitFile(join(dir.path, "memory.limit_in_bytes").c_str());
  if (ram != kNoLimit) {
    tighten(limit, ram, workingSet("memory.usage_in_bytes", "total_inactive_file"));
  }
  const std::uint64_t withSwap =
      readLimitFile(join(dir.path, "memory.memsw.limit_in_bytes").c_str());
  if (withSwap != kNoLimit) {
    tighten(limit, withSwap, workingSet("memory.memsw.usage_in_bytes", "total_inactive_file"));
  }
}

// Splits text into lines; calls `each(line)` for each.
template <class Each>
void forEachLine(std::string_view text, Each each) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    each(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

std::string_view nextField(std::string_view& text, char separator) {
  const std::size_t end = std::min(text.find(separator), text.size());
  const std::string_view field = text.substr(0, end);
  text.remove_prefix(std::min(end + 1, text.size()));
  return field;
}

bool hasItem(std::string_view list, std::string_view item) {
  while (!list.empty()) {
    if (nextField(list, ',') == item) return true;
  }
  return false;
}

// mountinfo writes spaces and a few other bytes in paths as \ooo.
Path unescape(std::string_view text) {
  const auto octal = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '7'; };
  Path out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\\' && k + 3 < text.size() && octal(k + 1) && octal(k + 2) && octal(k + 3)) {
      out += static_cast<char>((text[k + 1] - '0') * 64 + (text[k + 2] - '0') * 8 +
                               (text[k + 3] - '0'));
      k += 3;
    } else {
      out += text[k];
    }
  }
  return out;
}

struct Mount {
  Path root;
  Path point;
  bool found = false;
};

// The mounts of the v2 hierarchy and of the v1 memory controller.
void findMounts(const char* mountinfoFile, Mount& v2, Mount& v1) {
  // Hosts with many containers have long mount tables.
  constexpr std::size_t kSize = std::size_t{1} << 20;
  char* const text = static_cast<char*>(mi_malloc(kSize));
  if (text == nullptr) return;
  if (!readFile(mountinfoFile, text, kSize)) {
    mi_free(text);
    return;
  }
  forEachLine(text, [&](std::string_view line) {
    const std::size_t dash = line.find(" - ");
    if (dash == std::string_view::npos) return;
    std::string_view head = line.substr(0, dash);
    std::string_view tail = line.substr(dash + 3);
    for (int k = 0; k < 3; ++k) nextField(head, ' ');
    const std::string_view root = nextField(head, ' ');
    const std::string_view point = nextField(head, ' ');
    const std::string_view type = nextField(tail, ' ');
    nextField(tail, ' ');
    const std::string_view options = nextField(tail, ' ');
    Mount* mount = nullptr;
    if (type == "cgroup2") mount = &v2;
    if (type == "cgroup" && hasItem(options, "memory")) mount = &v1;
    if (mount == nullptr || mount->found) return;
    mount->root = unescape(root);
    mount->point = unescape(point);
    mount->found = true;
  });
  mi_free(text);
}

// The cgroup's directory and its ancestors up to the mount point.
void addDirs(CgroupDirs& dirs, const Mount& mount, std::string_view cgroupPath, bool v2) {
  if (!mount.found) return;
  std::string_view relative = cgroupPath;
  const std::string_view root(mount.root.data(), mount.root.size());
  // Without a cgroup namespace, a container sees its mount rooted at its own cgroup.
  if (root != "/" && relative.substr(0, root.size()) == root) relative.remove_prefix(root.size());
  Path path = mount.point;
  while (!path.empty() && path.back() == '/') path.pop_back();
  const std::size_t base = path.size();
  path += relative;
  std::string_view dir(path.data(), path.size());
  while (dir.size() > base && dir.back() == '/') dir.remove_suffix(1);
  for (;;) {
    dirs.add(Path(dir.data(), dir.size()), v2);
    if (dir.size() <= base) break;
    const std::size_t slash = dir.rfind('/');
    dir = dir.substr(0, slash == std::string_view::npos || slash < base ? base : slash);
  }
}

CgroupDirs resolveCgroups(const char* selfCgroupFile, const char* mountinfoFile) {
  CgroupDirs dirs;
  char text[4096];
  if (!readFile(selfCgroupFile, text, sizeof text)) return dirs;
  Mount v2, v1;
  findMounts(mountinfoFile, v2, v1);
  forEachLine(text, [&](std::string_view line) {
    const std::string_view id = nextField(line, ':');
    const std::string_view controllers = nextField(line, ':');
    if (id == "0" && controllers.empty()) addDirs(dirs, v2, line, true);
    if (hasItem(controllers, "memory")) addDirs(dirs, v1, line, false);
  });
  return dirs;
}

MemoryLimit limitOf(const CgroupDirs& dirs) {
  MemoryLimit limit;
  for (const CgroupDir& dir : dirs) tightenByCgroup(limit, dir);
  return limit;
}

// The process's cgroups as last looked up, and the /proc/self/cgroup text they came from. A
// process can be moved to another cgroup at any time; the lookup reads all of mountinfo, so it
// is done again only when that short file says the process has moved.
struct OwnCgroups {
  std::mutex mutex;
  char membership[4096] = {};
  bool known = false;
  CgroupDirs dirs;
};

OwnCgroups& ownCgroups() {
  alignas(OwnCgroups) static unsigned char storage[sizeof(OwnCgroups)];
  static OwnCgroups* const own = new (storage) OwnCgroups;
  return *own;
}

MemoryLimit ownCgroupLimit() {
  OwnCgroups& own = ownCgroups();
  char membership[sizeof own.membership];
  if (!readFile("/proc/self/cgroup", membership, sizeof membership)) membership[0] = '\0';
  const std::lock_guard<std::mutex> lock(own.mutex);
  if (!own.known || std::strcmp(membership, own.membership) != 0) {
    own.dirs = resolveCgroups("/proc/self/cgroup", "/proc/self/mountinfo");
    std::memcpy(own.membership, membership, sizeof membership);
    own.known = true;
  }
  return limitOf(own.dirs);
}

// Virtual size and data size (RLIMIT_AS and RLIMIT_DATA count these), and resident memory.
struct ProcessSizes {
  std::uint64_t virtualBytes = 0;
  std::uint64_t residentBytes = 0;
  std::uint64_t dataBytes = 0;
};

ProcessSizes processSizes() {
  ProcessSizes sizes;
  char text[256];
  if (!readFile("/proc/self/statm", text, sizeof text)) return sizes;
  std::uint64_t fields[7] = {};
  std::string_view rest(text);
  for (std::uint64_t& field : fields) {
    if (!parseNumber(nextField(rest, ' '), field)) return sizes;
  }
  const std::uint64_t page = systemPageSize();
  sizes.virtualBytes = fields[0] * page;
  sizes.residentBytes = fields[1] * page;
  sizes.dataBytes = fields[5] * page;
  return sizes;
}

void tightenByRlimit(MemoryLimit& limit, int resource, std::uint64_t used) {
  rlimit value{};
  if (getrlimit(resource, &value) != 0 || value.rlim_cur == RLIM_INFINITY) return;
  tighten(limit, static_cast<std::uint64_t>(value.rlim_cur), used);
}

}  // namespace

std::size_t systemPageSize() {
  static const std::size_t size = [] {
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
  }();
  return size;
}

void adviseBlockArea(void* memory, std::size_t bytes, bool hugePages) {
  const std::size_t page = systemPageSize();
  const auto address = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t start = roundDown(address, page);
  const std::size_t length = roundUp(address + bytes, page) - start;
  auto* const pages = reinterpret_cast<void*>(start);
  // The pages at either end may hold other allocations too; they leave the dump with it.
  madvise(pages, length, MADV_DONTDUMP);
  if (hugePages) madvise(pages, length, MADV_HUGEPAGE);
}

void adviseSmallPages(void* memory, std::size_t bytes) {
  madvise(memory, bytes, MADV_NOHUGEPAGE);
}

bool populatePages(void* memory, std::size_t bytes) {
  // Linux 5.14; older kernels refuse the advice.
#if defined(MADV_POPULATE_WRITE)
  constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
  constexpr int kPopulateWrite = 23;
#endif
  const std::size_t page = systemPageSize();
  const auto address = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t start = roundDown(address, page);
  return madvise(reinterpret_cast<void*>(start), roundUp(address + bytes, page) - start,
                 kPopulateWrite) == 0;
}

std::uint64_t threadCpuNanoseconds() {
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0;
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

bool discardPages(void* memory, std::size_t bytes) {
  // Private anonymous memory reads as zero after MADV_DONTNEED.
  return madvise(memory, bytes, MADV_DONTNEED) == 0;
}

Outcome fillRandomFromDevices(std::span<std::uint8_t> out) {
  if (Outcome ready = waitForPool(); !ready) return ready;
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return randomFailure("cannot open /dev/urandom", errno);
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      const int readError = n == 0 ? EIO : errno;
      ::close(fd);
      return randomFailure("cannot read /dev/urandom", readError);
    }
  }
  ::close(fd);
  return {};
}

bool systemTakesMemoryBack() {
  return true;
}

Outcome fillRandom(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    // No flags: blocks until the pool is initialised, then never fails for lack of entropy.
    const ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Kernels before 3.17 lack the call; seccomp filters may forbid it.
    if (n < 0 && (errno == ENOSYS || errno == EPERM))
      return fillRandomFromDevices(out.subspan(done));
    return randomFailure("getrandom", n < 0 ? errno : EIO);
  }
  return {};
}

MemoryLimit cgroupMemoryLimit(const char* selfCgroupFile, const char* mountinfoFile) {
  return limitOf(resolveCgroups(selfCgroupFile, mountinfoFile));
}

MemoryLimit readMemoryLimit() {
  MemoryLimit limit = ownCgroupLimit();
  const ProcessSizes sizes = processSizes();
  struct sysinfo info {};
  if (sysinfo(&info) == 0) {
    const std::uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
    const std::uint64_t pages = static_cast<std::uint64_t>(info.totalram) + info.totalswap;
    tighten(limit, pages > kNoLimit / unit ? kNoLimit - 1 : pages * unit, sizes.residentBytes);
  }
  tightenByRlimit(limit, RLIMIT_AS, sizes.virtualBytes);
  tightenByRlimit(limit, RLIMIT_DATA, sizes.dataBytes);
  return limit;
}

bool systemHasArmNeon() {
#if defined(__arm__)
  // Debian's armhf baseline (armv7 with VFPv3-D16) does not promise NEON.
  return (getauxval(AT_HWCAP) & HWCAP_NEON) != 0;
#else
  return false;
#endif
}

// Node unloads an addon with the last environment that loaded it (a worker's, for one); the
// thread-exit handler that mimalloc keeps for each thread would then point into unmapped
// code. Opening ourselves once more with RTLD_NODELETE keeps the module (and the libraries it
// pulled in) mapped for good. Done at run time rather than with `-z nodelete` at link time so
// that it holds whatever flags a build from source links with.
void pinModule() {
  static std::once_flag once;
  std::call_once(once, [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&pinModule), &info) == 0 || info.dli_fname == nullptr) {
      return;
    }
    // The handle is never closed: that is the point.
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  });
}

}  // namespace argonite
