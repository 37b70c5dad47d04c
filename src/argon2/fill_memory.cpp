// The passes over the block memory, segment by segment.
#include "argon2/fill_memory.h"

#include <algorithm>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "argon2/blake2b_long.h"
#include "argon2/byte_order.h"
#include "argon2/indexing.h"
#include "base/wipe.h"

namespace argonite {
namespace {

// In the first pass over an area far larger than the caches, each new block is computed in a
// small buffer that stays in L1 (it is the next block's input) and then streamed to the area
// with non-temporal stores: the area's lines are not read from memory just to be overwritten,
// which is about a sixth of a 1 GiB hash. Smaller areas gain nothing, and below the size of
// the last-level cache they lose: the blocks they reference next would then come from memory.
#if defined(__SSE2__)
constexpr bool kCanStream = true;
void streamBlock(Block& to, const Block& from) {
  auto* out = reinterpret_cast<__m128i*>(to.v);
  const auto* in = reinterpret_cast<const __m128i*>(from.v);
  for (std::size_t k = 0; k < kBlockBytes / 16; ++k)
    _mm_stream_si128(out + k, _mm_load_si128(in + k));
}
// Streamed stores are ordered with later ones (another thread's, once the area is pooled) only
// after a fence.
void streamDone() {
  _mm_sfence();
}
#else
constexpr bool kCanStream = false;
void streamBlock(Block& to, const Block& from) {
  to = from;
}
void streamDone() {}
#endif
constexpr std::uint32_t kStreamFromBlocks = std::uint32_t{128} << 10;  // 128 MiB

// One segment (pass, lane, slice), filled a block at a time. In data-independent segments the
// reference blocks are located from the address blocks and fetched a few blocks ahead; in
// data-dependent ones the next block's reference is known only once the current block is done.
class SegmentFiller {
  // One block of lookahead hides only part of a fetch from memory; three hide about all of it.
  static constexpr std::uint32_t kLookahead = 3;
  static constexpr std::uint32_t kSlots = 4;  // > kLookahead; a power of two

 public:
  SegmentFiller(const Argon2Instance& instance, std::uint32_t pass, std::uint32_t lane,
                std::uint32_t slice)
      : instance_(instance),
        independent_(dataIndependent(instance, pass, slice)),
        // Version 0x10 overwrites blocks in later passes; 0x13 xors into them.
        withXor_(instance.version == kArgon2Version13 && pass > 0),
        // The first two blocks of each lane come from H', so the first segment starts at 2.
        index_(pass == 0 && slice == 0 ? 2 : 0),
        offset_(slice * instance.segmentLength + index_),
        laneStart_(instance.memory + static_cast<std::size_t>(lane) * instance.laneLength),
        streaming_(kCanStream && pass == 0 && instance.blockCount >= kStreamFromBlocks),
        first_(index_),
        site_(referenceSite(instance, pass, lane, slice)),
        addresses_(instance, pass, lane, slice) {
    if (done()) return;
    if (!independent_) {
      refs_[index_ % kSlots] = locate(index_, previous().v[0]);
      return;
    }
    if (index_ != 0) addresses_.next();
    const std::uint32_t end = std::min(index_ + kLookahead, instance.segmentLength);
    for (std::uint32_t k = index_; k < end; ++k) refs_[k % kSlots] = locate(k, addressWord(k));
  }

  ~SegmentFiller() {
    if (!streaming_) return;
    streamDone();
    wipe(scratch_, sizeof scratch_);
  }

  bool done() const { return index_ == instance_.segmentLength; }

  // Computes the current block, and locates a later block's reference.
  void fill() {
    const Block& prev = streaming_ && index_ != first_ ? scratch_[(index_ - 1) & 1] : previous();
    const Block& ref = *refs_[index_ % kSlots];
    Block& next = streaming_ ? scratch_[index_ & 1] : laneStart_[offset_];
    if (!streaming_ && instance_.lanes == 1) prefetchAhead();
    if (independent_) {
      const std::uint32_t ahead = index_ + kLookahead;
      if (ahead < instance_.segmentLength) {
        refs_[ahead % kSlots] = locate(ahead, addressWord(ahead));
      }
      instance_.fill(prev, ref, next, withXor_, nullptr);
    } else if (const std::uint32_t following = index_ + 1; following < instance_.segmentLength) {
      NextReference hint{&site_, following};
      instance_.fill(prev, ref, next, withXor_, &hint);
      refs_[following % kSlots] =
          hint.located != nullptr ? hint.located : locate(following, next.v[0]);
    } else {
      instance_.fill(prev, ref, next, withXor_, nullptr);
    }
    if (streaming_) streamBlock(laneStart_[offset_], next);
    ++index_;
    ++offset_;
  }

 private:
  // The block before the current one; the first block of a lane follows the lane's last block
  // (later passes only).
  const Block& previous() const {
    return laneStart_[offset_ == 0 ? instance_.laneLength - 1 : offset_ - 1];
  }

  // The blocks this lane writes next (and, in later passes, reads first): the hardware's own
  // prefetchers fetch them too late when the area is far from the core, as when other work
  // has taken the shared cache. The next one into L1, one a few blocks on into L2. Lanes that
  // take turns leave the hardware time enough: prefetching there measured no faster.
  void prefetchAhead() const {
    static constexpr std::uint32_t kNear = 1, kFar = 4;
    if (offset_ + kNear < instance_.laneLength) prefetchBlock<3>(laneStart_ + offset_ + kNear);
    if (offset_ + kFar < instance_.laneLength) prefetchBlock<2>(laneStart_ + offset_ + kFar);
  }

  std::uint64_t addressWord(std::uint32_t index) {
    if (index % kBlockWords == 0) addresses_.next();
    return addresses_.word(index);
  }

  // Finds the reference block of block `index` from its pseudo-random word and starts
  // fetching it.
  const Block* locate(std::uint32_t index, std::uint64_t pseudoRandom) const {
    return fetchReference(site_, index, pseudoRandom);
  }

  const Argon2Instance& instance_;
  const bool independent_, withXor_;
  std::uint32_t index_, offset_;
  Block* const laneStart_;
  const bool streaming_;
  const std::uint32_t first_;
  Block scratch_[2];
  const ReferenceSite site_;
  AddressBlocks addresses_;
  const Block* refs_[kSlots] = {};  // block k's reference in slot k % kSlots
};

// The segments of one slice never reference each other, so a few lanes advance in turns: the
// reference block of one lane arrives from memory while the others compute. Each block still
// gets exactly the inputs of the lane-by-lane order, so the output is the same.
constexpr std::uint32_t kLanesInTurn = 4;

void fillSlice(const Argon2Instance& instance, std::uint32_t pass, std::uint32_t slice) {
  for (std::uint32_t first = 0; first < instance.lanes; first += kLanesInTurn) {
    const std::uint32_t count = std::min(kLanesInTurn, instance.lanes - first);
    std::optional<SegmentFiller> fillers[kLanesInTurn];
    for (std::uint32_t k = 0; k < count; ++k) {
      fillers[k].emplace(instance, pass, first + k, slice);
    }
    // Every segment of a slice has the same length, so they finish together.
    while (!fillers[0]->done()) {
      for (std::uint32_t k = 0; k < count; ++k) fillers[k]->fill();
    }
  }
}

void loadBlock(Block& block, const std::uint8_t* bytes) {
  for (std::size_t k = 0; k < kBlockWords; ++k) block.v[k] = load64le(bytes + 8 * k);
}

void storeBlock(std::uint8_t* bytes, const Block& block) {
  for (std::size_t k = 0; k < kBlockWords; ++k) store64le(bytes + 8 * k, block.v[k]);
}

}  // namespace

void fillFirstBlocks(const Argon2Instance& instance, const std::uint8_t (&h0)[kPrehashBytes]) {
  std::uint8_t suffix[8];
  std::uint8_t bytes[kBlockBytes];
  const std::span<const std::uint8_t> parts[] = {h0, suffix};
  for (std::uint32_t lane = 0; lane < instance.lanes; ++lane) {
    Block* const laneStart = instance.memory + static_cast<std::size_t>(lane) * instance.laneLength;
    for (std::uint32_t i = 0; i < 2; ++i) {
      store32le(suffix, i);
      store32le(suffix + 4, lane);
      blake2bLong(bytes, parts);
      loadBlock(laneStart[i], bytes);
    }
  }
  wipe(bytes, sizeof bytes);
}

void fillMemory(const Argon2Instance& instance) {
  for (std::uint32_t pass = 0; pass < instance.passes; ++pass) {
    for (std::uint32_t slice = 0; slice < kSyncPoints; ++slice) {
      fillSlice(instance, pass, slice);
    }
  }
}

void finalizeTag(const Argon2Instance& instance, std::span<std::uint8_t> tag) {
  Block c = instance.memory[instance.laneLength - 1];
  for (std::uint32_t lane = 1; lane < instance.lanes; ++lane) {
    const Block& last =
        instance
            .memory[static_cast<std::size_t>(lane) * instance.laneLength + instance.laneLength - 1];
    for (std::size_t k = 0; k < kBlockWords; ++k) c.v[k] ^= last.v[k];
  }
  std::uint8_t bytes[kBlockBytes];
  storeBlock(bytes, c);
  const std::span<const std::uint8_t> parts[] = {bytes};
  blake2bLong(tag, parts);
  wipe(bytes, sizeof bytes);
  wipe(&c, sizeof c);
}

}  // namespace argonite
