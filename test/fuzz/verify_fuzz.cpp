// compute_verify on any stored string and any password, and on strings just made by
// compute_phc_hash. Costs stay tiny: stored strings asking for more than 64 KiB or 4 passes
// (or for the default memory) are skipped before the call.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "hashing/argon2_params.h"
#include "hashing/hash_to_phc.h"
#include "hashing/verify.h"
#include "phc/decimal.h"
#include "phc/phc_hash.h"

namespace {

using namespace argonite;

constexpr std::uint32_t kMaxMemory = 64;
constexpr std::uint32_t kMaxPasses = 4;

// Whether verifying this string could cost more than the caps allow.
bool tooCostly(std::string_view hashed) {
  PhcResult<PhcHash> phc = parsePhc(hashed);
  if (!phc) return false;
  bool memoryGiven = false;
  for (PhcParam param : phc.value().params) {
    PhcResult<std::uint32_t> value = parseDecimal(param.value);
    if (!value) continue;
    if (param.name == "m") {
      if (value.value() > kMaxMemory) return true;
      memoryGiven = true;
    }
    if (param.name == "t" && value.value() > kMaxPasses) return true;
  }
  return !memoryGiven;
}

std::string_view text(const String& s) { return {s.data(), s.size()}; }
std::string_view text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The stored string read once, its memory leased here, as the binding does.
Result<bool> verify(std::string_view hashed, std::string_view password, const Options& options) {
  const StoredHash stored = readStoredHash(hashed);
  MemoryLease lease = MemoryLease::wait(stored.blockBytes());
  const ByteView bytes(reinterpret_cast<const std::uint8_t*>(password.data()), password.size());
  return compute_verify(stored, bytes, options, lease);
}

void anyStoredString(fuzz::Input& in, const Options& options) {
  const std::string_view password = text(in.bytes(64));
  const std::string_view hashed = text(in.rest());
  if (tooCostly(hashed)) return;
  Result<bool> result = verify(hashed, password, options);
  const bool parses = parsePhc(hashed).ok();
  fuzz::check(result.ok() == parses);
  if (!result) {
    fuzz::check(result.error().status == Status::InvalidArg);
    fuzz::check(text(result.error().message).starts_with("Invalid hashed password: "));
    return;
  }
  if (!result.value()) return;
  // A match must depend on every byte of the password.
  std::string other(password);
  other.push_back('x');
  Result<bool> again = verify(hashed, other, options);
  fuzz::check(again.ok() && !again.value());
}

void madeHere(fuzz::Input& in, Options options) {
  options.parallelism = 1 + in.byte() % 4;
  options.memoryCost = 8 * *options.parallelism + in.byte() % 33;
  options.timeCost = 1 + in.byte() % 3;
  options.outputLen = 4 + in.byte() % 64;
  options.algorithm = static_cast<Algorithm>(in.byte() % 3);
  options.version = in.byte() % 2 ? Version::V0x13 : Version::V0x10;
  if (in.byte() % 2) {
    std::span<const std::uint8_t> salt = in.bytes(72);
    options.salt.emplace();
    fuzz::check(options.salt->assign(salt.data(), salt.size()));
  }
  const std::span<const std::uint8_t> password = in.bytes(64);
  MemoryLease lease = MemoryLease::wait(hashBlockBytes(options));
  Result<String> phc = compute_phc_hash(password, options, lease);
  lease = MemoryLease();
  if (!phc) return;  // output and salt limits of the PHC path; their messages are tested natively
  Options plain;
  if (options.secret) {
    plain.secret.emplace();
    fuzz::check(plain.secret->assign(options.secret->data(), options.secret->size()));
  }
  Result<bool> same = verify(text(phc.value()), text(password), plain);
  fuzz::check(same.ok() && same.value());
  std::string other(text(password));
  other.push_back('x');
  Result<bool> wrong = verify(text(phc.value()), other, plain);
  fuzz::check(wrong.ok() && !wrong.value());
  if (options.secret && !options.secret->empty()) {
    Result<bool> noSecret = verify(text(phc.value()), text(password), Options{});
    fuzz::check(noSecret.ok() && !noSecret.value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t mode = in.byte();
  Options options;
  if (mode & 2) {
    std::span<const std::uint8_t> secret = in.bytes(32);
    options.secret.emplace();
    fuzz::check(options.secret->assign(secret.data(), secret.size()));
  }
  if (mode & 1) {
    madeHere(in, std::move(options));
  } else {
    anyStoredString(in, options);
  }
  return 0;
}
