// The Windows side of base/system.h, for Windows 10 and later.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which these need.
#include <bcrypt.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/system.h"

namespace argonite {
namespace {

void tighten(MemoryLimit& limit, std::uint64_t bytes, std::uint64_t used) {
  limit.bytes = std::min(limit.bytes, bytes);
  limit.room = std::min(limit.room, bytes > used ? bytes - used : 0);
}

// What the process has committed: job and commit limits count commit, not residence.
std::uint64_t processCommit() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.PagefileUsage;
}

}  // namespace

std::size_t systemPageSize() {
  static const std::size_t size = [] {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwPageSize != 0 ? static_cast<std::size_t>(info.dwPageSize) : std::size_t{4096};
  }();
  return size;
}

// Large pages need the "lock pages in memory" privilege and are allocated, not advised; a
// range cannot be left out of a minidump by advice either. Nothing to do.
void adviseBlockArea(void*, std::size_t, bool) {}

// No transparent huge pages here: nothing to choose between, and areas are touched in.
void adviseSmallPages(void*, std::size_t) {}

bool populatePages(void*, std::size_t) {
  return false;
}

std::uint64_t threadCpuNanoseconds() {
  return 0;
}

bool discardPages(void* memory, std::size_t bytes) {
  // MEM_RESET leaves the contents undefined, so the zeros are written first; the pages then
  // leave the working set without being paged out. Decommitting instead would need a
  // recommit that can fail under commit exhaustion, leaving the allocator's memory unbacked.
  // (DiscardVirtualMemory does the same from 8.1 on, but wine 8 only stubs it: a call aborts.)
  std::memset(memory, 0, bytes);
  return VirtualAlloc(memory, bytes, MEM_RESET, PAGE_READWRITE) != nullptr;
}

bool systemTakesMemoryBack() {
  return true;
}

Outcome fillRandom(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(out.size() - done, 1u << 30));
    const NTSTATUS status =
        BCryptGenRandom(nullptr, out.data() + done, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) {
      char message[96];
      std::snprintf(message, sizeof message, "random source failed: BCryptGenRandom (0x%08lx)",
                    static_cast<unsigned long>(status));
      return makeError(Status::GenericFailure, message);
    }
    done += chunk;
  }
  return {};
}

MemoryLimit readMemoryLimit() {
  MemoryLimit limit;
  const std::uint64_t commit = processCommit();
  // The commit limit (RAM plus page files) and what is still free of it, system-wide.
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status)) {
    limit.bytes = status.ullTotalPageFile;
    limit.room = status.ullAvailPageFile;
  }
  // A job object (a container, or a service manager's limit) caps the process or the job.
  // The job's own usage is not reported before Windows 10's newer classes; the process's
  // commit stands in for it.
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
  if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job,
                                nullptr)) {
    const DWORD flags = job.BasicLimitInformation.LimitFlags;
    if (flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) tighten(limit, job.ProcessMemoryLimit, commit);
    if (flags & JOB_OBJECT_LIMIT_JOB_MEMORY) tighten(limit, job.JobMemoryLimit, commit);
  }
  return limit;
}

bool systemHasArmNeon() {
  return IsProcessorFeaturePresent(PF_ARM_NEON_INSTRUCTIONS_AVAILABLE) != 0;
}

// Pinned (GET_MODULE_HANDLE_EX_FLAG_PIN): FreeLibrary no longer unloads the DLL, so no thread
// that exits later runs a handler in unmapped code.
void pinModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&pinModule), &module);
}

}  // namespace argonite
