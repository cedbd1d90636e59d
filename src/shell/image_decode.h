// Images made from outside bytes: bounded sizes and the PNG/ICO decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/result.h"
#include "shell/context.h"

namespace kestu::shell {

// No image, made or decoded, is wider or taller than this, nor holds more
// RGBA bytes (and no encoded image is longer) than kMaxImageBytes.
inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::size_t kMaxImageBytes = std::size_t{256} << 20;

// Why an image of width by height pixels may not be made; ok when it may.
Status check_image_size(std::int64_t width, std::int64_t height);

bool has_png_signature(std::span<const std::uint8_t> bytes);

// PNG or ICO bytes (told apart by their first bytes) to RGBA; of an ICO file
// its largest image.
Result<IconImage> decode_image(std::span<const std::uint8_t> bytes);

// The platform's decoder for one image of one format. The size is checked
// from the header, before any pixel memory is taken; a file that ends before
// its last row fails.
enum class ImageFormat { Png, SingleIco };
Result<IconImage> decode_one_image(ImageFormat format, std::span<const std::uint8_t> bytes);

}  // namespace kestu::shell
