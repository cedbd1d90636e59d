// Reading back one stored brotli stream.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kestu::assets {

// The decompressed bytes of `stream`, which must be exactly one complete
// brotli stream; nothing when it is damaged, ends early or is followed by
// more bytes. The buffer starts with the stream's length as capacity; input
// and output move in steps of 4,096 bytes.
std::optional<std::vector<std::uint8_t>> decompress_stream(std::span<const std::uint8_t> stream);

}  // namespace kestu::assets
