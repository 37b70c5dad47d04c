// The signature every block-compression kernel has.
#pragma once

#include "blocks/block.h"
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

// The SIMD kernels, each compiled for its own instruction set and only where the build has it
// (ARGONITE_KERNEL_<NAME>, set by cmake/sources.cmake): call one only after the dispatcher's CPU
// test.
// x86: SSSE3, AVX2, AVX-512F.
void fillBlockSsse3(const Block& prev, const Block& ref, Block& next, bool withXor,
                    NextReference* following);
void fillBlockAvx2(const Block& prev, const Block& ref, Block& next, bool withXor,
                   NextReference* following);
void fillBlockAvx512(const Block& prev, const Block& ref, Block& next, bool withXor,
                     NextReference* following);
// armv7, compiled with -mfpu=neon: only when AT_HWCAP reports NEON.
void fillBlockNeon(const Block& prev, const Block& ref, Block& next, bool withXor,
                   NextReference* following);
// AArch64, where Advanced SIMD is always there.
void fillBlockNeon64(const Block& prev, const Block& ref, Block& next, bool withXor,
                     NextReference* following);
// WebAssembly SIMD128, which the WebAssembly build is always compiled with.
void fillBlockSimd128(const Block& prev, const Block& ref, Block& next, bool withXor,
                      NextReference* following);

}  // namespace argonite
