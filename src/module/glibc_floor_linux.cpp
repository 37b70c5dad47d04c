// Linux only: the static C++ runtime was built against this machine's glibc and would raise
// the addon's glibc floor with two functions the module never needs; local definitions keep
// the binary loadable on glibc 2.34. Both stay inside the module (hidden).
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

// std::random_device (glibc 2.36): linked in with libstdc++'s string code, never called here.
extern "C" __attribute__((visibility("hidden"))) std::uint32_t arc4random() {
  std::uint32_t value = 0;
  for (;;) {
    const ssize_t n = getrandom(&value, sizeof value, 0);
    if (n == static_cast<ssize_t>(sizeof value)) return value;
    if (n < 0 && errno != EINTR) std::abort();
  }
}

// libgcc's unwinder (glibc 2.35) finds frame tables with it; "not found" leaves a C++ throw
// inside the module uncaught, which ends the process as it would anyway: the module is built
// without exceptions and catches none.
struct dl_find_object;
extern "C" __attribute__((visibility("hidden"))) int _dl_find_object(void*, dl_find_object*) {
  return -1;
}
