#include "shell/js_escape.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "base/utf8.h"
#include "shell/json_io.h"

namespace kestu::shell {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_u_escape(std::string& out, std::uint32_t unit) {
  const char text[6] = {'\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF],
                        kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
  out.append(text, sizeof text);
}

// A string as the reference writer below spells it, in one pass; false on
// invalid UTF-8, whose replacement the reference writer alone decides.
bool write_string(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const Utf8Char read = read_utf8_char(s, i);
      if (!read.valid) return false;
      const std::uint32_t cp = read.code_point;
      if (cp <= 0xFFFF) {
        append_u_escape(out, cp);
      } else {
        append_u_escape(out, 0xD7C0 + (cp >> 10));
        append_u_escape(out, 0xDC00 + (cp & 0x3FF));
      }
      i += read.length;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '<': case '>': case '&': case 0x7F: append_u_escape(out, c); break;
      default:
        if (c < 0x20) {
          append_u_escape(out, c);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
  return true;
}

bool write_value(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return write_string(out, value.get_ref<const std::string&>());
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
        if (!first) out += ',';
        first = false;
        if (!write_string(out, key)) return false;
        out += ':';
        if (!write_value(out, member)) return false;
      }
      out += '}';
      return true;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        if (!write_value(out, element)) return false;
      }
      out += ']';
      return true;
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      char digits[24];
      const auto end = value.is_number_unsigned()
                           ? std::to_chars(digits, digits + sizeof digits,
                                           value.get<std::uint64_t>()).ptr
                           : std::to_chars(digits, digits + sizeof digits,
                                           value.get<std::int64_t>()).ptr;
      out.append(digits, end);
      return true;
    }
    case Json::value_t::binary:
      return false;
    default:  // null, booleans and floating-point numbers: the reference's own spelling
      out += value.dump();
      return true;
  }
}

// "<", ">" and "&" can only occur inside strings in a JSON text, so they can
// be rewritten wherever they appear.
std::string escape_markup(std::string text) {
  auto needs_escape = [](char c) { return c == '<' || c == '>' || c == '&'; };
  if (std::none_of(text.begin(), text.end(), needs_escape)) return text;
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    switch (c) {
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

Result<std::string> js_json_literal(const Json& value) {
  // The depth first: the one-pass writer below recurses, and a value too deep
  // must fail, not overflow the stack.
  if (!json_depth_within(value)) return fail(too_deep_text());
  // One pass over valid text, the common case (events are mostly short
  // objects of strings). Anything else (invalid UTF-8, binary values) goes to
  // the reference writer: escaped ASCII writes every non-ASCII code point
  // (U+2028 and U+2029 included) as \uXXXX, then the markup is escaped.
  std::string out;
  if (write_value(out, value)) return out;
  auto text = KESTU_TRY(write_json(value, JsonAscii::Escaped));
  return escape_markup(std::move(text));
}

std::string js_string_literal(std::string_view text) {
  // A string has no depth: writing it cannot fail.
  std::string out;
  if (write_string(out, text)) return out;
  return escape_markup(write_json(Json(std::string(text)), JsonAscii::Escaped).value());
}

}  // namespace kestu::shell
