// computeArgon2 against the reference library (libargon2, linked into this target only) for
// fuzzer-chosen small parameters and inputs: both succeed with the same tag, or both refuse.
#include <argon2.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "argon2/argon2.h"
#include "fuzz_input.h"

namespace {

// Own heap copies, so the address sanitizer sees the exact bounds of every input.
std::vector<std::uint8_t> copy(std::span<const std::uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace argonite;
  fuzz::Input in(data, size);
  const std::uint8_t shape = in.byte();
  const std::uint32_t p = 1 + in.byte() % 4;
  // Memory below 8p and outputs below 4 bytes are let through to see both sides refuse them.
  const std::uint32_t m = in.byte() % (8 * p + 41);
  const std::uint32_t t = 1 + in.byte() % 3;
  const std::uint32_t outputLength = in.byte() % 97;
  const auto variant = static_cast<Argon2Variant>(shape % 3);
  const std::uint32_t version = (shape & 4) ? kArgon2Version10 : kArgon2Version13;
  const bool withSecret = shape & 8;
  std::vector<std::uint8_t> password = copy(in.bytes(128));
  std::vector<std::uint8_t> salt = copy(in.bytes(64));
  std::vector<std::uint8_t> secret = copy(in.bytes(64));
  std::vector<std::uint8_t> associated = copy(in.bytes(64));

  Argon2Config config;
  config.outputLength = outputLength;
  config.memoryCost = m;
  config.timeCost = t;
  config.parallelism = p;
  config.version = version;
  config.variant = variant;
  if (withSecret) config.secret = std::span<const std::uint8_t>(secret);
  config.associatedData = associated;
  std::vector<std::uint8_t> ours(outputLength);
  MemoryLease lease = leaseFor(config);
  const bool oursOk = !computeArgon2(config, password, salt, ours, lease);

  std::vector<std::uint8_t> theirs(outputLength);
  argon2_context context{};
  context.out = theirs.data();
  context.outlen = outputLength;
  context.pwd = password.data();
  context.pwdlen = static_cast<std::uint32_t>(password.size());
  context.salt = salt.data();
  context.saltlen = static_cast<std::uint32_t>(salt.size());
  if (withSecret && !secret.empty()) {
    context.secret = secret.data();
    context.secretlen = static_cast<std::uint32_t>(secret.size());
  }
  if (!associated.empty()) {
    context.ad = associated.data();
    context.adlen = static_cast<std::uint32_t>(associated.size());
  }
  context.t_cost = t;
  context.m_cost = m;
  context.lanes = p;
  context.threads = 1;
  context.version = version;
  context.flags = ARGON2_DEFAULT_FLAGS;
  // An empty vector may give a null pointer with length 0, which the reference accepts.
  const bool theirsOk = argon2_ctx(&context, static_cast<argon2_type>(variant)) == ARGON2_OK;

  fuzz::check(oursOk == theirsOk);
  if (oursOk) fuzz::check(ours == theirs);
  return 0;
}
