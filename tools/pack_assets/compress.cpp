/*
 * Compresses a buffer in one brotli call; the key only picks the mode hint and names the file in
 * an error.
 */
#include "compress.h"

#include <brotli/encode.h>

#include <algorithm>
#include <array>

namespace kestu::pack_assets {
namespace {

BrotliEncoderMode mode_for(std::string_view key) {
  static constexpr std::array kText{".html", ".htm", ".js",  ".mjs", ".css",
                                    ".json", ".svg", ".txt", ".map"};
  // Suffixes are compared with case, so "/A.HTML" falls through to the generic mode. The hint
  // affects how well the data compresses, not whether it can be decoded.
  if (key.ends_with(".woff2")) return BROTLI_MODE_FONT;
  if (std::any_of(kText.begin(), kText.end(),
                  [&](std::string_view e) { return key.ends_with(e); })) {
    return BROTLI_MODE_TEXT;
  }
  return BROTLI_MODE_GENERIC;
}

}  // namespace

Result<std::vector<std::uint8_t>> brotli_compress(std::span<const std::uint8_t> bytes,
                                                  std::string_view key) {
  // The bound is tight for incompressible input; a little slack costs nothing.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16);
  // Passed in as the buffer's capacity and set by the encoder to the bytes written, hence the
  // resize afterwards.
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, mode_for(key),
                             bytes.size(), bytes.data(), &size, out.data())) {
    return fail("brotli could not compress " + std::string(key));
  }
  out.resize(size);
  return out;
}

}  // namespace kestu::pack_assets
