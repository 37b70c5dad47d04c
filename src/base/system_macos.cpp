// The macOS side of base/system.h. macOS builds from source only; this file has not been
// built or run by this project's CI.

#include <dlfcn.h>
#include <mach/mach.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/sysctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/system.h"

namespace argonite {
namespace {

void tighten(MemoryLimit& limit, std::uint64_t bytes, std::uint64_t used) {
  limit.bytes = std::min(limit.bytes, bytes);
  limit.room = std::min(limit.room, bytes > used ? bytes - used : 0);
}

std::uint64_t residentBytes() {
  mach_task_basic_info_data_t info{};
  mach_msg_type_number_t count = MACH_TASK_BASIC_INFO_COUNT;
  if (task_info(mach_task_self(), MACH_TASK_BASIC_INFO, reinterpret_cast<task_info_t>(&info),
                &count) != KERN_SUCCESS) {
    return 0;
  }
  return info.resident_size;
}

}  // namespace

std::size_t systemPageSize() {
  static const std::size_t size = static_cast<std::size_t>(getpagesize());
  return size;
}

// macOS has no advice to leave a range out of a core dump, and its superpages are chosen at
// mapping time, not advised.
void adviseBlockArea(void*, std::size_t, bool) {}

// No transparent huge pages here: nothing to choose between, and areas are touched in.
void adviseSmallPages(void*, std::size_t) {}

bool populatePages(void*, std::size_t) {
  return false;
}

std::uint64_t threadCpuNanoseconds() {
  return 0;
}

// MADV_FREE and MADV_DONTNEED do not promise zeros here: the caller writes them.
bool discardPages(void*, std::size_t) {
  return false;
}

bool systemTakesMemoryBack() {
  return true;
}

Outcome fillRandom(std::span<std::uint8_t> out) {
  for (std::size_t done = 0; done < out.size();) {
    const std::size_t chunk = std::min<std::size_t>(out.size() - done, 256);  // its maximum
    if (getentropy(out.data() + done, chunk) != 0) {
      char message[96];
      std::snprintf(message, sizeof message, "random source failed: getentropy (errno %d)", errno);
      return makeError(Status::GenericFailure, message);
    }
    done += chunk;
  }
  return {};
}

// RAM (swap grows on demand here) and the resource limits; no container limits.
MemoryLimit readMemoryLimit() {
  MemoryLimit limit;
  const std::uint64_t resident = residentBytes();
  std::uint64_t ram = 0;
  std::size_t size = sizeof ram;
  if (sysctlbyname("hw.memsize", &ram, &size, nullptr, 0) == 0 && ram != 0) {
    tighten(limit, ram, resident);
  }
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit value{};
    if (getrlimit(resource, &value) == 0 && value.rlim_cur != RLIM_INFINITY) {
      tighten(limit, static_cast<std::uint64_t>(value.rlim_cur), resident);
    }
  }
  return limit;
}

// There is no 32-bit ARM macOS.
bool systemHasArmNeon() {
  return false;
}

// As on Linux: opened once more, never to be unloaded (RTLD_NODELETE).
void pinModule() {
  static const bool pinned = [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&pinModule), &info) == 0 || info.dli_fname == nullptr) {
      return false;
    }
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
  }();
  (void)pinned;
}

}  // namespace argonite
