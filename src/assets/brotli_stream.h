// Reading back one stored brotli stream.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kestu::assets {

// The decompressed bytes of `stream`, which must be exactly one complete
// brotli stream; nothing when it is damaged, ends early or is followed by
// more bytes. The decoder reads input and writes output in steps of 4,096
// bytes, straight into the buffer it returns. That buffer starts at
// `decompressed_size` when the caller knows it (then it never grows for a
// sound stream), else at the stream's length, and doubles when full.
std::optional<std::vector<std::uint8_t>> decompress_stream(std::span<const std::uint8_t> stream,
                                                           std::size_t decompressed_size = 0);

}  // namespace kestu::assets
