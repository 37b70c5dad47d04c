// musl on 64-bit ARM: libgcc's out-of-line atomics (from libgcc.a) ask for the CPU's features
// through glibc's internal name for getauxval, which musl does not have.
#include <sys/auxv.h>

extern "C" __attribute__((visibility("hidden"))) unsigned long __getauxval(unsigned long type) {
  return getauxval(type);
}
