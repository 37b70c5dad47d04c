// One computeArgon2 call with valid inputs, for the check tables of the native tests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "argon2/argon2.h"

namespace argonite {

// A call that passes every check unless a case changes something.
struct Call {
  Argon2Config config;
  std::vector<std::uint8_t> password = {'p', 'w'};
  std::vector<std::uint8_t> salt = std::vector<std::uint8_t>(16, 0x53);
  std::vector<std::uint8_t> output = std::vector<std::uint8_t>(32);
  std::span<const std::uint8_t> passwordView, saltView;
  std::span<std::uint8_t> outputView;

  Call() {
    config.memoryCost = 8;
    config.timeCost = 1;
    passwordView = password;
    saltView = salt;
    outputView = output;
  }
  std::optional<Argon2Error> run() {
    MemoryLease lease = leaseFor(config);
    return computeArgon2(config, passwordView, saltView, outputView, lease);
  }
};

}  // namespace argonite
