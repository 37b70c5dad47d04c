// Reading the arguments of the operations: password and stored string, then the options.
#include "binding/operations.h"

namespace argonite {

// Decodes positional arguments into owned inputs, stopping at the first failure, so a call with
// several bad arguments reports the leftmost. Options are read last in both readers: an earlier
// failure leaves only byte copies, which free themselves, and no reference to release.
// VerifyOperation::prepare later turns the hashed text into the parsed form that the computation
// takes.
Result<PasswordInputs> readPasswordInputs(napi_env env, const napi_value* args) {
  Result<TextOrBytes> password = readTextOrBytes(env, args[0]);
  if (!password) return std::move(password).error();
  Result<HeldOptions> options = readOptions(env, args[1]);
  if (!options) return std::move(options).error();
  return PasswordInputs{std::move(password.value().bytes), std::move(options).value()};
}

Result<VerifyInputs> VerifyOperation::read(napi_env env, const napi_value* args) {
  Result<TextOrBytes> hashed = readTextOrBytes(env, args[0]);
  if (!hashed) return std::move(hashed).error();
  Result<TextOrBytes> password = readTextOrBytes(env, args[1]);
  if (!password) return std::move(password).error();
  Result<HeldOptions> options = readOptions(env, args[2]);
  if (!options) return std::move(options).error();
  return VerifyInputs{.hashed = std::move(hashed).value(),
                      .stored = {},
                      .password = std::move(password.value().bytes),
                      .options = std::move(options).value()};
}

Outcome VerifyOperation::prepare(Inputs& inputs) {
  // Moves the bytes out of `hashed`, so this step can run only once for the same inputs.
  Result<Bytes> text = intoUtf8Text(std::move(inputs.hashed));
  if (!text) return std::move(text).error();
  inputs.stored = readStoredHash(
      std::string_view(reinterpret_cast<const char*>(text.value().data()), text.value().size()));
  inputs.hashed = {};
  return {};
}

}  // namespace argonite
