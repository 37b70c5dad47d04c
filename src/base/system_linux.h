// Parts of system_linux.cpp that the Linux-only native tests reach directly.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "base/system.h"

namespace argonite {

// The path fillRandom takes where getrandom is missing (ENOSYS) or forbidden (EPERM):
// /dev/urandom once /dev/random has been readable.
Outcome fillRandomFromDevices(std::span<std::uint8_t> out);

// The memory limits of the cgroups that the process belongs to, from the files as
// /proc/self/cgroup and /proc/self/mountinfo give them: cgroup v2 `memory.max` and v1
// `memory.limit_in_bytes` / `memory.memsw.limit_in_bytes` of each cgroup along the path (an
// ancestor's limit binds too), each with its usage less the page cache it could reclaim.
MemoryLimit cgroupMemoryLimit(const char* selfCgroupFile, const char* mountinfoFile);

}  // namespace argonite
