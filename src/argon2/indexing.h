// Reference-block indexing of RFC 9106 section 3.4.
#pragma once

#include <cstdint>

#include "blocks/block.h"
#include "argon2/instance.h"
#include "argon2/reference_site.h"

namespace argonite {

// How the blocks of segment (pass, lane, slice) map their pseudo-random words to their
// reference blocks (RFC 9106 section 3.4.2); the same for the whole segment.
ReferenceSite referenceSite(const Argon2Instance& instance, std::uint32_t pass, std::uint32_t lane,
                            std::uint32_t slice);

// Whether segment (pass, slice) takes J1 and J2 from address blocks (Argon2i, and Argon2id in
// the first two slices of the first pass) instead of from the previous block.
bool dataIndependent(const Argon2Instance& instance, std::uint32_t pass, std::uint32_t slice);

// The address blocks of one data-independent segment: G(0, G(0, Z)) for the input block Z of
// (pass, lane, slice, m', t, y) and a counter that starts at 1. Each gives 128 (J1, J2) pairs.
class AddressBlocks {
 public:
  AddressBlocks(const Argon2Instance& instance, std::uint32_t pass, std::uint32_t lane,
                std::uint32_t slice);
  AddressBlocks(const AddressBlocks&) = delete;
  AddressBlocks& operator=(const AddressBlocks&) = delete;

  void next();
  std::uint64_t word(std::uint32_t index) const { return addresses_.v[index % kBlockWords]; }

 private:
  FillBlockFn fill_;
  Block input_{};
  Block addresses_{};
};

}  // namespace argonite
