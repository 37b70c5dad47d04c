// Decoding the options object field by field, in order, and releasing it.
#include "binding/read_options.h"

#include <cstdio>
#include <string_view>

#include "binding/js_error.h"

namespace argonite {
namespace {

// Names used in decoding messages; anything newer than the list is "Unknown".
std::string_view valueTypeName(napi_valuetype type) {
  switch (type) {
    case napi_undefined: return "Undefined";
    case napi_null: return "Null";
    case napi_boolean: return "Boolean";
    case napi_number: return "Number";
    case napi_string: return "String";
    case napi_symbol: return "Symbol";
    case napi_object: return "Object";
    case napi_function: return "Function";
    case napi_external: return "External";
    // A BigInt, for example, has no case above and ends here.
    default: return "Unknown";
  }
}

std::string_view typedArrayKindName(napi_typedarray_type kind) {
  switch (kind) {
    case napi_int8_array: return "Int8";
    case napi_uint8_array: return "Uint8";
    case napi_uint8_clamped_array: return "Uint8Clamped";
    case napi_int16_array: return "Int16";
    case napi_uint16_array: return "Uint16";
    case napi_int32_array: return "Int32";
    case napi_uint32_array: return "Uint32";
    case napi_float32_array: return "Float32";
    case napi_float64_array: return "Float64";
    // A BigInt64Array ends here, which makes readHeldBytes report "Expected Uint8Array, got
    // UnknownArray".
    default: return "Unknown";
  }
}

// The type of an unconvertible value, named in the message; a failing type query wins.
Error conversionError(napi_env env, napi_value value, napi_status failed,
                      std::string_view expected) {
  napi_valuetype type;
  napi_status status = napi_typeof(env, value, &type);
  if (status != napi_ok) return napiError(status);
  // For the string "3" as memoryCost this gives "Failed to convert JavaScript value of type
  // `String` into an unsigned 32-bit integer", to which readField adds " on Options.memoryCost".
  // The status stays that of the failed conversion.
  String message = toString("Failed to convert JavaScript value of type `");
  message += valueTypeName(type);
  message += "` into ";
  message += expected;
  return Error{statusFromNapi(failed), std::move(message)};
}

// Some hosts (Deno) convert any value in napi_get_value_*32 instead of refusing what is not a
// number, so the type is checked first.
napi_status numberStatus(napi_env env, napi_value value) {
  napi_valuetype type;
  napi_status status = napi_typeof(env, value, &type);
  if (status != napi_ok) return status;
  return type == napi_number ? napi_ok : napi_number_expected;
}

// Refuses by type only: numeric strings and null fail, and no range is checked here.
Result<std::uint32_t> readUint32(napi_env env, napi_value value) {
  std::uint32_t number = 0;
  napi_status status = numberStatus(env, value);
  if (status == napi_ok) status = napi_get_value_uint32(env, value, &number);
  if (status != napi_ok) return conversionError(env, value, status, "an unsigned 32-bit integer");
  return number;
}

// Reads a closed enumeration from a signed 32-bit number.
template <class Enum>
Result<Enum> readEnum(napi_env env, napi_value value, std::string_view enumName,
                      std::int32_t memberCount) {
  std::int32_t number = 0;
  napi_status status = numberStatus(env, value);
  if (status == napi_ok) status = napi_get_value_int32(env, value, &number);
  if (status != napi_ok) {
    // The inner error gives only its text; the status returned is that of the conversion itself.
    Error inner = conversionError(env, value, status, "a signed 32-bit integer");
    String message = toString("Failed to convert napi value into enum `");
    message += enumName;
    message += "`. ";
    message += errorText(inner);
    return Error{statusFromNapi(status), std::move(message)};
  }
  // Members count from 0, so a memberCount of 3 admits 0, 1 and 2 and refuses -1 and 3. The cast
  // below relies on this check.
  if (number < 0 || number >= memberCount) {
    char text[96];
    // With the longest number (11 characters) and the name "Algorithm" the text takes 66
    // characters, so it fits; a longer name would be cut, not overrun the buffer. The precision is
    // given because a string_view need not end in a null.
    std::snprintf(text, sizeof text, "value `%d` does not match any variant of enum `%.*s`",
                  static_cast<int>(number), static_cast<int>(enumName.size()), enumName.data());
    return makeError(Status::InvalidArg, text);
  }
  return static_cast<Enum>(number);
}

// A copy of a Uint8Array's bytes plus a reference holding the array.
struct HeldBytes {
  Bytes bytes;
  // No destructor deletes this, so whoever holds the struct must: `fail` in readHeldBytes, or
  // releaseOptions once it has moved into HeldOptions.
  napi_ref reference = nullptr;
};

// Node references objects, functions and symbols only; some hosts (Deno) reference anything, so
// the kinds Node refuses are refused here first, with Node's status.
napi_status referenceStatus(napi_env env, napi_value value) {
  napi_valuetype type;
  napi_status status = napi_typeof(env, value, &type);
  if (status != napi_ok) return status;
  const bool referable =
      type == napi_object || type == napi_function || type == napi_symbol || type == napi_external;
  return referable ? napi_ok : napi_invalid_arg;
}

// The reference is made before the array's type is checked, which decides the message: a string as
// salt fails with "Failed to create reference from Buffer", a plain object with "Get TypedArray
// info failed".
Result<HeldBytes> readHeldBytes(napi_env env, napi_value value) {
  HeldBytes held;
  napi_status status = referenceStatus(env, value);
  if (status == napi_ok) status = napi_create_reference(env, value, 1, &held.reference);
  if (status != napi_ok) return napiError(status, "Failed to create reference from Buffer");
  // From here on the reference exists, so each failure must go through this to delete it.
  auto fail = [&](Error error) -> Result<HeldBytes> {
    napi_delete_reference(env, held.reference);
    return error;
  };
  napi_typedarray_type kind;
  std::size_t length = 0;
  void* data = nullptr;
  status = napi_get_typedarray_info(env, value, &kind, &length, &data, nullptr, nullptr);
  if (status != napi_ok) return fail(napiError(status, "Get TypedArray info failed"));
  // The kind must match exactly, so even a Uint8ClampedArray is refused. A Node Buffer passes,
  // being a Uint8Array.
  if (kind != napi_uint8_array) {
    String message = toString("Expected Uint8Array, got ");
    message += typedArrayKindName(kind);
    message += "Array";
    return fail(Error{Status::InvalidArg, std::move(message)});
  }
  // The length counts elements, which for this kind equals bytes. The copy lets the computation
  // run without touching JavaScript memory.
  if (!held.bytes.assign(data, length)) {
    return fail(makeError(Status::GenericFailure, "not enough memory to copy the array"));
  }
  return held;
}

// The property's value, or nullopt when it is absent (undefined).
Result<std::optional<napi_value>> readProperty(napi_env env, napi_value object, const char* field) {
  napi_value key = nullptr;
  napi_status status = napi_create_string_utf8(env, field, NAPI_AUTO_LENGTH, &key);
  if (status != napi_ok) {
    // "Feild": callers match on this text word for word, so it stays as it is.
    String message = toString("Feild to create property key with `");
    message += field;
    message += '`';
    return Error{statusFromNapi(status), std::move(message)};
  }
  napi_value value = nullptr;
  // This may run a getter or a Proxy trap. If that throws, the JavaScript exception stays pending,
  // and throwError later lets it win over the record made here.
  status = napi_get_property(env, object, key, &value);
  if (status != napi_ok) {
    String message = toString("Failed to get property with field `");
    message += field;
    message += '`';
    return Error{statusFromNapi(status), std::move(message)};
  }
  napi_valuetype type;
  status = napi_typeof(env, value, &type);
  if (status != napi_ok) return napiError(status);
  // Only undefined counts as absent. A field set to null goes on to its reader, which refuses it,
  // whereas null in place of the whole options object is accepted by readOptions.
  if (type == napi_undefined) return std::optional<napi_value>();
  return std::optional<napi_value>(value);
}

// Keeps the status and extends only the message.
Error withSuffix(Error error, const char* field) {
  error.message += " on Options.";
  error.message += field;
  return error;
}

// Reads one field into `slot` with `reader`; errors get the field's suffix.
template <class T, class Reader>
Outcome readField(napi_env env, napi_value object, const char* field, std::optional<T>& slot,
                  Reader reader) {
  Result<std::optional<napi_value>> property = readProperty(env, object, field);
  if (!property) return withSuffix(std::move(property).error(), field);
  // An absent field succeeds and leaves the slot empty, so later code can tell it from a given
  // value.
  if (!property.value()) return {};
  Result<T> value = reader(env, *property.value());
  if (!value) return withSuffix(std::move(value).error(), field);
  slot = std::move(value).value();
  return {};
}

Outcome readHeldField(napi_env env, napi_value object, const char* field,
                      std::optional<Bytes>& slot, napi_ref& reference) {
  std::optional<HeldBytes> held;
  Outcome outcome = readField(env, object, field, held, readHeldBytes);
  // Success with `held` empty means the field was absent. On failure there is nothing to take
  // over, as readHeldBytes has already deleted its reference.
  if (outcome && held) {
    slot = std::move(held->bytes);
    reference = held->reference;
  }
  return outcome;
}

// The order of the fields is visible to callers: it decides which getters run and which of several
// errors is reported. The numbers come before the byte arrays, so a bad number fails before any
// reference is made.
Outcome readAllFields(napi_env env, napi_value object, HeldOptions& held) {
  Options& options = held.options;
  Outcome outcome;
  if (!(outcome = readField(env, object, "memoryCost", options.memoryCost, readUint32))) {
    return outcome;
  }
  if (!(outcome = readField(env, object, "timeCost", options.timeCost, readUint32))) {
    return outcome;
  }
  if (!(outcome = readField(env, object, "outputLen", options.outputLen, readUint32))) {
    return outcome;
  }
  if (!(outcome = readField(env, object, "parallelism", options.parallelism, readUint32))) {
    return outcome;
  }
  auto readAlgorithm = [](napi_env e, napi_value v) {
    // The count must grow with the Algorithm enumeration, or a new member would be refused; the
    // same holds for the 2 of Version below.
    return readEnum<Algorithm>(e, v, "Algorithm", 3);
  };
  if (!(outcome = readField(env, object, "algorithm", options.algorithm, readAlgorithm))) {
    return outcome;
  }
  auto readVersion = [](napi_env e, napi_value v) { return readEnum<Version>(e, v, "Version", 2); };
  if (!(outcome = readField(env, object, "version", options.version, readVersion))) {
    return outcome;
  }
  if (!(outcome = readHeldField(env, object, "secret", options.secret, held.secretRef))) {
    return outcome;
  }
  if (!(outcome = readHeldField(env, object, "salt", options.salt, held.saltRef))) {
    return outcome;
  }
  return readHeldField(env, object, "associatedData", options.associatedData, held.dataRef);
}

void releaseReference(napi_env env, napi_ref& reference) {
  // Null means the field was absent or is already released, which makes a second release harmless.
  if (reference == nullptr) return;
  napi_status status = napi_reference_unref(env, reference, nullptr);
  if (status != napi_ok) {
    // The failure is raised, not returned, and the release goes on. If the deletion fails too,
    // throwError keeps this first exception.
    throwError(env, napiError(status, "Failed to unref ArrayBuffer reference in drop"));
  }
  status = napi_delete_reference(env, reference);
  if (status != napi_ok) {
    throwError(env, napiError(status, "Failed to delete ArrayBuffer reference in drop"));
  }
  reference = nullptr;
}

}  // namespace

Result<HeldOptions> readOptions(napi_env env, napi_value value) {
  napi_valuetype type;
  napi_status status = napi_typeof(env, value, &type);
  if (status != napi_ok) {
    return napiError(status, "Failed to convert the options value into an optional value");
  }
  HeldOptions held;
  if (type == napi_undefined || type == napi_null) return held;
  Outcome outcome = readAllFields(env, value, held);
  if (!outcome) {
    // Fields read before the failure may already hold references. With a valid secret and a string
    // as salt, secretRef is released here, while saltRef is still null and is skipped.
    releaseOptions(env, held);
    return std::move(outcome).error();
  }
  return held;
}

// Needs the JavaScript thread, since it calls Node-API. It drops the references and the copied
// bytes but leaves the numeric options as they were.
void releaseOptions(napi_env env, HeldOptions& held) {
  releaseReference(env, held.secretRef);
  releaseReference(env, held.saltRef);
  releaseReference(env, held.dataRef);
  held.options.secret.reset();
  held.options.salt.reset();
  held.options.associatedData.reset();
}

}  // namespace argonite
