/*
 * Picks a content type from the key's extension, then from the first bytes, then from a look for
 * HTML markup, and falls back to a generic binary type. The extension wins even when the bytes
 * disagree: a PNG stored as "a.txt" is served as text/plain. Both tables are scanned in order and
 * the first match is returned. The views handed back point at string literals, so they stay valid
 * for the whole run.
 */
#include "shell/scheme/content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace kestu::shell {
namespace {

struct ByExtension {
  std::string_view extension;  // lower case, without the dot
  std::string_view type;
};

constexpr std::array kByExtension{
    ByExtension{"html", "text/html"},
    ByExtension{"htm", "text/html"},
    ByExtension{"js", "text/javascript"},
    ByExtension{"mjs", "text/javascript"},
    ByExtension{"css", "text/css"},
    ByExtension{"wasm", "application/wasm"},
    ByExtension{"json", "application/json"},
    ByExtension{"map", "application/json"},
    ByExtension{"webmanifest", "application/manifest+json"},
    ByExtension{"png", "image/png"},
    ByExtension{"jpg", "image/jpeg"},
    ByExtension{"jpeg", "image/jpeg"},
    ByExtension{"gif", "image/gif"},
    ByExtension{"webp", "image/webp"},
    ByExtension{"avif", "image/avif"},
    ByExtension{"svg", "image/svg+xml"},
    ByExtension{"ico", "image/x-icon"},
    ByExtension{"woff2", "font/woff2"},
    ByExtension{"woff", "font/woff"},
    ByExtension{"ttf", "font/ttf"},
    ByExtension{"otf", "font/otf"},
    ByExtension{"txt", "text/plain"},
    ByExtension{"mp3", "audio/mpeg"},
    ByExtension{"ogg", "audio/ogg"},
    ByExtension{"wav", "audio/wav"},
    ByExtension{"mp4", "video/mp4"},
    ByExtension{"webm", "video/webm"},
};

struct ByMagic {
  std::string_view prefix;
  std::string_view type;
};

// Prefixes that begin with a NUL byte give their length: a view built from the plain literal would
// end at that NUL, be empty, and so match every file.
constexpr std::array kByMagic{
    ByMagic{"\x89PNG\r\n\x1a\n", "image/png"},
    ByMagic{std::string_view{"\0asm", 4}, "application/wasm"},
    ByMagic{"wOF2", "font/woff2"},
    ByMagic{"wOFF", "font/woff"},
    ByMagic{"GIF87a", "image/gif"},
    ByMagic{"GIF89a", "image/gif"},
    ByMagic{"\xFF\xD8\xFF", "image/jpeg"},
    ByMagic{std::string_view{"\0\0\1\0", 4}, "image/x-icon"},
    ByMagic{"%PDF-", "application/pdf"},
    ByMagic{"\x1a\x45\xdf\xa3", "video/webm"},
};

std::string lower(std::string_view text) {
  std::string out(text);
  // Each byte goes through unsigned char, since tolower is undefined for negative values.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view extension_of(std::string_view key) {
  const auto slash = key.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  // A leading dot starts no extension: "/.map" gives none, while "/a.b/app.min.js" gives "js".
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool starts_with_markup(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f");
  if (first == std::string_view::npos) return false;
  // 14 characters are exactly the length of "<!doctype html"; substr clamps when fewer are left.
  const std::string head = lower(text.substr(first, 14));
  return head.starts_with("<!doctype html") || head.starts_with("<html");
}

}  // namespace

std::string_view content_type_for(std::string_view key, std::span<const std::uint8_t> bytes) {
  const std::string extension = lower(extension_of(key));
  for (const auto& known : kByExtension) {
    if (known.extension == extension) return known.type;
  }
  // Only the first 64 bytes are looked at, so markup that starts after a longer run of blanks is
  // not recognised.
  const std::string_view head(reinterpret_cast<const char*>(bytes.data()),
                              std::min<std::size_t>(bytes.size(), 64));
  for (const auto& magic : kByMagic) {
    if (head.starts_with(magic.prefix)) return magic.type;
  }
  if (starts_with_markup(head)) return "text/html";
  return "application/octet-stream";
}

}  // namespace kestu::shell
