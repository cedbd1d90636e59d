#include "shell/facilities/updater/base64.h"

#include <openssl/evp.h>

namespace kestu::shell::updater {
namespace {

bool in_alphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// The six bits a character of the alphabet stands for.
unsigned sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  return c == '+' ? 62 : 63;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // OpenSSL's decoder skips blanks and accepts padding anywhere in the last
  // group: the text is checked here first, so only the canonical form passes.
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    if (!in_alphabet(text[i])) return std::nullopt;
  }
  // Before padding the last character holds bits past the data's end (2 of
  // its 6 before "=", 4 before "=="). Only zeros there are canonical; other
  // values would give the same bytes several spellings (RFC 4648, 3.5).
  if (padding > 0) {
    const unsigned spare_bits = padding == 1 ? 0x3 : 0xF;
    if (sextet(text[text.size() - padding - 1]) & spare_bits) return std::nullopt;
  }
  std::vector<std::uint8_t> out(text.size() / 4 * 3);
  if (text.empty()) return out;
  int written = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (written < 0 || static_cast<std::size_t>(written) != out.size()) return std::nullopt;
  out.resize(out.size() - padding);
  return out;
}

}  // namespace kestu::shell::updater
