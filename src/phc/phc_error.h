// The PHC layer's error, its result types and its text.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/basic_result.h"
#include "phc/fixed_text.h"

namespace argonite {

enum class PhcErrorKind : std::uint8_t {
  UnsupportedAlgorithm,
  Base64Error,
  OutputLength,
  DuplicateParameter,
  InvalidParameterName,
  InvalidParameterValue,
  TooManyParameters,
  InvalidPassword,
  MissingField,
  TrailingFields,
  InvalidSalt,
  InvalidVersion,
};

// What is wrong with a parameter value or a salt.
enum class ValueFault : std::uint8_t {
  BadCharacter,
  BadFormat,
  MalformedValue,
  ValueTooLong,
  ValueTooShort,
};

enum class B64Fault : std::uint8_t { BadEncoding, BadLength };

enum class LengthRelation : std::uint8_t { TooShort, TooLong };

// One character as UTF-8, 1 to 4 bytes.
struct Utf8Char {
  std::array<char, 4> bytes{};
  std::uint8_t size = 0;

  std::string_view view() const noexcept { return {bytes.data(), size}; }
  friend bool operator==(const Utf8Char&, const Utf8Char&) = default;
};

// The PHC-layer error. Only the fields of its kind are meaningful; the others stay at their
// defaults so that errors compare equal by value.
struct PhcError {
  PhcErrorKind kind = PhcErrorKind::MissingField;
  ValueFault valueFault = ValueFault::BadCharacter;    // InvalidParameterValue, InvalidSalt
  Utf8Char character;                                  // with ValueFault::BadCharacter
  B64Fault b64Fault = B64Fault::BadEncoding;           // Base64Error
  LengthRelation relation = LengthRelation::TooShort;  // OutputLength
  std::uint32_t byteCount = 0;                         // OutputLength

  static PhcError of(PhcErrorKind kind) noexcept;
  static PhcError base64(B64Fault fault) noexcept;
  static PhcError outputLength(LengthRelation relation, std::uint32_t byteCount) noexcept;
  // fault must not be BadCharacter: that one needs the character.
  static PhcError paramValue(ValueFault fault) noexcept;
  static PhcError paramValueCharacter(Utf8Char character) noexcept;
  static PhcError salt(ValueFault fault) noexcept;
  static PhcError saltCharacter(Utf8Char character) noexcept;

  friend bool operator==(const PhcError&, const PhcError&) = default;
};

// The results of the PHC layer: the one result type with PhcError as its error.
template <class T>
using PhcResult = BasicResult<T, PhcError>;
using PhcOutcome = BasicOutcome<PhcError>;

// Longest text: "invalid parameter value: contains invalid character: '" + 4 bytes + "'".
using PhcErrorText = FixedText<64>;

// The whole message of the error, with no prefix.
PhcErrorText phcErrorText(const PhcError& error) noexcept;

}  // namespace argonite
