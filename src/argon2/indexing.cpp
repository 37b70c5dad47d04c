// Reference-block indexing: a segment's reference site, data independence, address blocks.
#include "argon2/indexing.h"

namespace argonite {

ReferenceSite referenceSite(const Argon2Instance& instance, std::uint32_t pass, std::uint32_t lane,
                            std::uint32_t slice) {
  const std::uint64_t segment = instance.segmentLength;
  ReferenceSite site;
  site.memory = instance.memory;
  site.laneLength = instance.laneLength;
  site.lanes = instance.lanes;
  site.lane = lane;
  // In the first slice of the first pass only the own lane is finished.
  site.ownLaneOnly = pass == 0 && slice == 0;
  site.finished = pass == 0 ? slice * segment : instance.laneLength - segment;
  // After the first pass the window starts right after the current segment of the lane.
  site.windowStart = pass == 0 || slice == kSyncPoints - 1 ? 0 : (slice + 1) * segment;
  return site;
}

bool dataIndependent(const Argon2Instance& instance, std::uint32_t pass, std::uint32_t slice) {
  switch (instance.variant) {
    case Argon2Variant::Argon2i: return true;
    case Argon2Variant::Argon2id: return pass == 0 && slice < kSyncPoints / 2;
    case Argon2Variant::Argon2d: break;
  }
  return false;
}

AddressBlocks::AddressBlocks(const Argon2Instance& instance, std::uint32_t pass, std::uint32_t lane,
                             std::uint32_t slice)
    : fill_(instance.fill) {
  input_.v[0] = pass;
  input_.v[1] = lane;
  input_.v[2] = slice;
  input_.v[3] = instance.blockCount;
  input_.v[4] = instance.passes;
  input_.v[5] = static_cast<std::uint64_t>(instance.variant);
}

// Address blocks depend on public values only: nothing here needs wiping.
void AddressBlocks::next() {
  static const Block zero{};
  ++input_.v[6];
  Block once;
  fill_(zero, input_, once, false, nullptr);
  fill_(zero, once, addresses_, false, nullptr);
}

}  // namespace argonite
