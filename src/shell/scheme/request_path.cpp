/*
 * Turns a request path into an asset key: one trailing slash is trimmed, the rest is
 * percent-decoded and repaired as UTF-8, then split into segments and joined again. Decoding comes
 * before the split, so an encoded "%2F" or "%5C" separates segments just as the plain character
 * does.
 */
#include "shell/scheme/request_path.h"

#include "base/ascii.h"

#include <cstdint>

namespace kestu::shell {
namespace {


std::string percent_decode_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bound keeps both digits inside the text: "%41" becomes "A" (4 * 16 + 1 = 65), while a
    // cut-off "%4" is copied as it is.
    if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
        hex_digit_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The Encoding Standard's UTF-8 decoder with replacement: a sequence is cut
// off at the first byte that cannot continue it, and that byte is read again
// as the start of the next one.
std::string replace_ill_formed_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    std::size_t needed = 0;
    // The bounds for the second byte. Narrowing them by lead byte rules out overlong forms (E0,
    // F0), surrogates (ED) and values above U+10FFFF (F4).
    std::uint8_t lower = 0x80, upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;
    } else {
      // 80 to C1 and F5 to FF cannot start a sequence, so each such byte becomes one U+FFFD.
      out.append(kReplacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    std::size_t seen = 0;
    while (seen < needed && j < bytes.size()) {
      const auto b = static_cast<std::uint8_t>(bytes[j]);
      if (b < lower || b > upper) break;
      // The narrowed range holds for the second byte only; later ones may be any continuation
      // byte.
      lower = 0x80;
      upper = 0xBF;
      ++j;
      ++seen;
    }
    if (seen == needed) {
      out.append(bytes.substr(i, j - i));
    } else {
      out.append(kReplacement);
    }
    // j rests on the byte that did not fit, so E2 82 41 gives one U+FFFD and then "A".
    i = j;
  }
  return out;
}

}  // namespace

std::string percent_decode_utf8(std::string_view text) {
  return replace_ill_formed_utf8(percent_decode_bytes(text));
}

std::string request_path_to_key(std::string_view path) {
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = percent_decode_utf8(path);
  std::string_view rest = decoded;
  if (rest.starts_with('/')) rest.remove_prefix(1);
  if (rest.empty()) rest = "index.html";

  std::string key;
  key.reserve(rest.size() + 1);
  std::size_t start = 0;
  while (start <= rest.size()) {
    const std::size_t end = rest.find_first_of("/\\", start);
    const std::size_t stop = end == std::string_view::npos ? rest.size() : end;
    // Skips empty segments: "/a//b%5Cc/" ends up as "/a/b/c".
    if (stop > start) {
      key.push_back('/');
      key.append(rest.substr(start, stop - start));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (key.empty()) key.push_back('/');  // only separators; the fallbacks end at the page
  return key;
}

}  // namespace kestu::shell
