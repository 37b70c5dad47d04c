// The signature every block-compression kernel has.
#pragma once

#include "argon2/block.h"
#include "argon2/reference_site.h"

namespace argonite {

// A block-compression kernel: next = G(prev, ref), or next ^= G(prev, ref) when `withXor`
// (version 0x13 in passes after the first). `next` never aliases `prev` or `ref`; all three
// are 64-byte aligned. Every kernel computes the same bits; they differ only in speed. Given
// `following`, a kernel may locate and prefetch the next block's reference as soon as word 0
// of `next` is known, or leave `located` alone.
using FillBlockFn = void (*)(const Block& prev, const Block& ref, Block& next, bool withXor,
                             NextReference* following);

// The scalar kernel: plain 64-bit integer code, correct on 32-bit and 64-bit targets.
void fillBlockPortable(const Block& prev, const Block& ref, Block& next, bool withXor,
                       NextReference* following);

#if defined(__x86_64__) || defined(__i386__)
// x86 kernels, each compiled for its own instruction set: call only after the CPU test.
void fillBlockSsse3(const Block& prev, const Block& ref, Block& next, bool withXor,
                    NextReference* following);
void fillBlockAvx2(const Block& prev, const Block& ref, Block& next, bool withXor,
                   NextReference* following);
void fillBlockAvx512(const Block& prev, const Block& ref, Block& next, bool withXor,
                     NextReference* following);
#endif

#if defined(__arm__)
// armv7 NEON kernel, compiled with -mfpu=neon: call only when AT_HWCAP reports NEON.
void fillBlockNeon(const Block& prev, const Block& ref, Block& next, bool withXor,
                   NextReference* following);
#endif

}  // namespace argonite
