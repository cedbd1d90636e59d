// Brotli compression of one file into one complete stream.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kestu::pack_assets {

// Quality 11 with the largest standard window; the mode hint follows the
// file's extension (text, font, or generic). Always a stream, even where it
// is larger than the file.
Result<std::vector<std::uint8_t>> brotli_compress(std::span<const std::uint8_t> bytes,
                                                  std::string_view key);

}  // namespace kestu::pack_assets
