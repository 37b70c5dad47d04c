// The Argon2 function: parameter checks in their order, memory, H0, the passes, the tag.
#include "argon2/argon2.h"

#include "argon2/engine.h"
#include "argon2/fill_memory.h"
#include "argon2/initial_hash.h"
#include "argon2/instance.h"
#include "argon2/kernels.h"
#include "base/wipe.h"
#include "blocks/block_memory.h"

namespace argonite {
namespace {

// The configuration builder has already refused these; they are tested again, in its order,
// because the memory layout below divides by p and relies on m >= 8p.
std::optional<Argon2Error> checkParameters(const Argon2Config& config) {
  // Running this first is what makes the later arithmetic valid: blockCount divides by 4p, and a
  // lane needs at least two blocks in each of its four segments.
  if (auto error = checkCosts(config.memoryCost, config.timeCost, config.parallelism)) {
    return error;
  }
  if (config.version != kArgon2Version10 && config.version != kArgon2Version13) {
    return Argon2Error::VersionInvalid;
  }
  // There is no default label: a value outside the three enumerators, such as 3 cast to the type,
  // leaves the switch and is refused below it.
  switch (config.variant) {
    case Argon2Variant::Argon2d:
    case Argon2Variant::Argon2i:
    case Argon2Variant::Argon2id: return std::nullopt;
  }
  return Argon2Error::AlgorithmInvalid;
}

// A configured length demands an exact match, and the general bounds then apply to the buffer's
// real size either way. With a configured length of 3, a 3-byte buffer passes the match but is
// still refused as too short by the minimum of 4.
std::optional<Argon2Error> checkOutput(const Argon2Config& config, std::size_t outputBytes) {
  const std::uint64_t size = outputBytes;
  if (config.outputLength) {
    if (size < *config.outputLength) return Argon2Error::OutputTooShort;
    if (size > *config.outputLength) return Argon2Error::OutputTooLong;
  }
  if (size < 4) return Argon2Error::OutputTooShort;
  if (size > kMaxInputBytes) return Argon2Error::OutputTooLong;
  return std::nullopt;
}

// The order decides which error is reported when several inputs are bad: a 4-byte salt is named
// before an oversized password. An empty password is accepted, and an absent secret skips its
// check. Sizes are widened to 64 bits so the comparison is the same where size_t has 32.
std::optional<Argon2Error> checkLengths(const Argon2Config& config,
                                        std::span<const std::uint8_t> password,
                                        std::span<const std::uint8_t> salt) {
  if (salt.size() < 8) return Argon2Error::SaltTooShort;
  if (std::uint64_t{password.size()} > kMaxInputBytes) return Argon2Error::PasswordTooLong;
  if (std::uint64_t{salt.size()} > kMaxInputBytes) return Argon2Error::SaltTooLong;
  if (config.secret && std::uint64_t{config.secret->size()} > kMaxInputBytes) {
    return Argon2Error::SecretTooLong;
  }
  if (std::uint64_t{config.associatedData.size()} > kMaxInputBytes) {
    return Argon2Error::AssociatedDataTooLong;
  }
  return std::nullopt;
}

// Rounds m down to a multiple of 4p, so that every lane has four equal segments. For m = 100 and p
// = 3, 100 / 12 is 8 and the result is 96 blocks.
std::uint64_t blockCount(std::uint32_t memoryCost, std::uint32_t parallelism) {
  const std::uint64_t quarterLanes = 4 * std::uint64_t{parallelism};
  return memoryCost / quarterLanes * quarterLanes;  // m >= 8p here
}

}  // namespace

std::uint64_t argon2BlockBytes(std::uint32_t memoryCost, std::uint32_t parallelism) {
  // The size does not depend on the time cost, so 1 is passed merely to satisfy the shared check.
  if (checkCosts(memoryCost, 1, parallelism)) return 0;
  return blockCount(memoryCost, parallelism) * kBlockBytes;
}

// Each error return comes before `output` is handed to finalizeTag, so a failed call leaves the
// caller's buffer as it was.
std::optional<Argon2Error> computeArgon2WithKernel(FillBlockFn kernel, const Argon2Config& config,
                                                   std::span<const std::uint8_t> password,
                                                   std::span<const std::uint8_t> salt,
                                                   std::span<std::uint8_t> output,
                                                   MemoryLease& lease) {
  if (auto error = checkParameters(config)) return error;

  // Memory comes first: a call that fails the input checks below has still taken it.
  const std::uint64_t blocks = blockCount(config.memoryCost, config.parallelism);
  BlockMemory memory;
  // Whatever makes the allocation fail is reported as this one error.
  if (!memory.allocate(lease, blocks)) return Argon2Error::MemoryTooLarge;

  if (auto error = checkOutput(config, output.size())) return error;
  if (auto error = checkLengths(config, password, salt)) return error;

  Argon2Instance instance;
  instance.memory = memory.blocks();
  // The narrowing loses nothing, because rounding down keeps the count at or below the 32-bit
  // memory cost.
  instance.blockCount = static_cast<std::uint32_t>(blocks);
  instance.lanes = config.parallelism;
  // Both divisions are exact, since the count is a multiple of 4p: 96 blocks with p = 3 give lanes
  // of 32 and segments of 8.
  instance.laneLength = static_cast<std::uint32_t>(blocks / config.parallelism);
  instance.segmentLength = instance.laneLength / kSyncPoints;
  instance.passes = config.timeCost;
  instance.variant = config.variant;
  instance.version = config.version;
  instance.fill = kernel;

  std::uint8_t h0[kPrehashBytes];
  // H0 covers the real output size and the configuration as requested, including m before
  // rounding, so m = 100 and m = 96 give different tags from the same 96 blocks.
  initialHash(h0, config, static_cast<std::uint32_t>(output.size()), password, salt);
  memory.markWritten();
  fillFirstBlocks(instance, h0);
  // H0 is derived from the password and is not needed once the first blocks exist, so it is erased
  // before the long passes begin.
  wipe(h0, sizeof h0);
  fillMemory(instance);
  finalizeTag(instance, output);
  return std::nullopt;
}

std::optional<Argon2Error> computeArgon2(const Argon2Config& config,
                                         std::span<const std::uint8_t> password,
                                         std::span<const std::uint8_t> salt,
                                         std::span<std::uint8_t> output, MemoryLease& memory) {
  return computeArgon2WithKernel(activeKernel(), config, password, salt, output, memory);
}

}  // namespace argonite
