#include "main/arguments.h"

#include <limits>
#include <optional>

#include "shell/json_io.h"
#include "shell/json_text.h"

namespace kestu::host {
namespace {

// A scalar's JSON text. It has no depth, so writing cannot fail; a text that
// is not UTF-8 is written with U+FFFD instead of throwing.
std::string scalar_text(const shell::Json& scalar) {
  return shell::write_json(scalar).value();
}

// What was received, named the way the reasons name it.
std::string received(const shell::Json& value) {
  switch (value.type()) {
    case shell::Json::value_t::null:
      return "null";
    case shell::Json::value_t::boolean:
      return "boolean `" + scalar_text(value) + "`";
    case shell::Json::value_t::number_integer:
    case shell::Json::value_t::number_unsigned:
      return "integer `" + scalar_text(value) + "`";
    case shell::Json::value_t::number_float:
      return "floating point `" + scalar_text(value) + "`";
    case shell::Json::value_t::string:
      return "string " + scalar_text(value);
    case shell::Json::value_t::array:
      return "sequence";
    case shell::Json::value_t::object:
      return "map";
    default:
      return "a value of another kind";
  }
}

Err invalid_type(const shell::Json& value, std::string_view expected) {
  return fail("invalid type: " + received(value) + ", expected " + std::string(expected));
}

// For a value of the right kind but out of range; invalid_type is for the wrong kind.
Err invalid_value(const shell::Json& value, std::string_view expected) {
  return fail("invalid value: " + received(value) + ", expected " + std::string(expected));
}

// Unsigned types take JSON integers only: the reader keeps a number written
// with a fraction or an exponent as floating point, which is refused here.
template <class T>
Result<T> read_unsigned(const shell::Json& value, std::string_view expected) {
  // Tested first because is_number_integer is also true for unsigned numbers. As u16, 70000
  // exceeds 65535 and gives "invalid value: integer `70000`, expected u16".
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    if (n > std::numeric_limits<T>::max()) return invalid_value(value, expected);
    return static_cast<T>(n);
  }
  if (value.is_number_integer()) {
    auto n = value.get<std::int64_t>();
    // The sign is tested before the cast, so the comparison with the limit only sees numbers from
    // zero up. A value of -1 is refused here as an invalid value, not as an invalid type.
    if (n < 0 || static_cast<std::uint64_t>(n) > std::numeric_limits<T>::max()) {
      return invalid_value(value, expected);
    }
    return static_cast<T>(n);
  }
  return invalid_type(value, expected);
}

// `allowed` from its own text when there is one (a parsed value has already
// merged a key given twice), else from the parsed value.
Result<ArgValue> read_allowed_list(const shell::Json& value, std::string_view key,
                                   std::string_view payload_text) {
  std::optional<std::string_view> text;
  if (!payload_text.empty()) text = shell::json_member_text(payload_text, key);
  // Falls back to the parsed value both when no payload text was given and when the key's text is
  // not found in it.
  auto list = text ? irc::read_allowed_json_text(*text) : irc::read_allowed(value);
  if (!list) return std::move(list).take_error();
  return ArgValue(std::move(list).value());
}

// The alternative held by the result follows the type asked for: U16 gives a std::uint16_t and U32
// a std::uint32_t, even for the same number. Callers must take out the alternative that matches
// their ArgSpec.
Result<ArgValue> read_value(const shell::Json& value, ArgType type) {
  switch (type) {
    case ArgType::Text:
      if (!value.is_string()) return invalid_type(value, "a string");
      return ArgValue(value.get<std::string>());
    case ArgType::Boolean:
      if (!value.is_boolean()) return invalid_type(value, "a boolean");
      return ArgValue(value.get<bool>());
    case ArgType::U16: {
      auto n = read_u16(value);
      if (!n) return std::move(n).take_error();
      return ArgValue(*n);
    }
    case ArgType::U32: {
      auto n = read_u32(value);
      if (!n) return std::move(n).take_error();
      return ArgValue(*n);
    }
    case ArgType::AllowedList:
      return read_allowed_list(value, {}, {});
  }
  return fail("unknown argument type");
}

}  // namespace

Result<std::uint32_t> read_u32(const shell::Json& value) {
  return read_unsigned<std::uint32_t>(value, "u32");
}

Result<std::uint16_t> read_u16(const shell::Json& value) {
  return read_unsigned<std::uint16_t>(value, "u16");
}

Result<ArgValue> decode_argument(const shell::Payload& payload, std::string_view command,
                                 const ArgSpec& spec, std::string_view payload_text) {
  const std::string key(spec.key);
  const std::string name(command);
  auto rejection = [&](const std::string& reason) {
    return fail("invalid args `" + key + "` for command `" + name + "`: " + reason);
  };
  // The payload may hold bytes instead of JSON; get_if then gives null, and no key can be looked
  // up.
  const auto* json = std::get_if<shell::Json>(&payload);
  if (json == nullptr) {
    return rejection("command " + name + " expected a value for key " + key +
                     " but the IPC call used a bytes payload");
  }
  // A payload that is not an object has none of the keys.
  auto found = json->is_object() ? json->find(key) : json->end();
  // A key present with the value null is not missing: it goes on to the reader, where a Text
  // argument fails with "invalid type: null, expected a string".
  if (!json->is_object() || found == json->end()) {
    return rejection("command " + name + " missing required key " + key);
  }
  // Only the allowed list needs the key and the payload text; the other types are read from the
  // parsed value alone.
  auto value = spec.type == ArgType::AllowedList ? read_allowed_list(*found, spec.key, payload_text)
                                                 : read_value(*found, spec.type);
  if (!value) return rejection(value.error());
  return value;
}

}  // namespace kestu::host
