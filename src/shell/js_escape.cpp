#include "shell/js_escape.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "shell/json_io.h"

namespace kestu::shell {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_u_escape(std::string& out, std::uint32_t unit) {
  const char text[6] = {'\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF],
                        kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
  out.append(text, sizeof text);
}

// Length of the valid UTF-8 sequence at s[i] (RFC 3629), 0 when invalid; its
// code point in `cp`.
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::uint32_t& cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  std::size_t n;
  std::uint32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// A string as the reference writer below spells it, in one pass; false on
// invalid UTF-8, whose replacement the reference writer alone decides.
bool write_string(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      std::uint32_t cp = 0;
      const std::size_t n = utf8_sequence(s, i, cp);
      if (n == 0) return false;
      if (cp <= 0xFFFF) {
        append_u_escape(out, cp);
      } else {
        append_u_escape(out, 0xD7C0 + (cp >> 10));
        append_u_escape(out, 0xDC00 + (cp & 0x3FF));
      }
      i += n;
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
