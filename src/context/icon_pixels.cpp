/*
 * Converts an icon's BGRA bitmaps to RGBA. The colour bitmap is put in top-down order first, and
 * the mask is fetched, ordered the same way and turned into alpha only if the colour pixels have
 * none. Ordering both before they are combined makes equal indexes mean the same row. The swap of
 * blue and red comes last.
 */
#include "context/icon_pixels.h"

#include <algorithm>
#include <utility>

namespace kestu::context {
namespace {

// Rows top to bottom; nothing when the buffer holds fewer bytes than the size.
std::optional<std::vector<std::uint8_t>> top_down(DibPixels pixels) {
  const std::size_t row = std::size_t{pixels.width} * 4;
  const std::size_t size = row * pixels.height;
  if (pixels.bgra.size() < size) return std::nullopt;
  pixels.bgra.resize(size);
  if (pixels.rows == RowOrder::BottomUp) {
    // bottom is one past the row to swap. With 3 rows, rows 0 and 2 change places, then top 1 and
    // bottom 2 end the loop and the middle row stays.
    for (std::size_t top = 0, bottom = pixels.height; top + 1 < bottom; ++top, --bottom) {
      std::swap_ranges(pixels.bgra.begin() + top * row, pixels.bgra.begin() + (top + 1) * row,
                       pixels.bgra.begin() + (bottom - 1) * row);
    }
  }
  return std::move(pixels.bgra);
}

bool has_alpha(const std::vector<std::uint8_t>& bgra) {
  for (std::size_t i = 3; i < bgra.size(); i += 4) {
    if (bgra[i] != 0) return true;
  }
  return false;
}

}  // namespace

std::uint32_t icon_side(int metric) {
  return metric > 0 ? static_cast<std::uint32_t>(metric) : 32;
}

std::optional<shell::IconImage> icon_image(IconBitmaps& bitmaps) {
  if (!bitmaps.has_colour()) return std::nullopt;
  auto colour = bitmaps.colour();
  if (!colour) return std::nullopt;
  const std::uint32_t width = colour->width;
  const std::uint32_t height = colour->height;
  auto pixels = top_down(std::move(*colour));
  if (!pixels) return std::nullopt;

  if (!has_alpha(*pixels)) {
    auto mask_bitmap = bitmaps.mask();
    if (!mask_bitmap) return std::nullopt;
    auto mask = top_down(std::move(*mask_bitmap));
    if (!mask) return std::nullopt;
    // A mask of another size is applied pixel by pixel as far as both reach.
    const std::size_t count = std::min(pixels->size(), mask->size()) / 4;
    // Pixels beyond a smaller mask keep alpha 0, since this branch runs only when every alpha was
    // 0.
    for (std::size_t i = 0; i < count; ++i) {
      (*pixels)[i * 4 + 3] = (*mask)[i * 4] == 0 ? 255 : 0;
    }
  }
  for (std::size_t i = 0; i < pixels->size(); i += 4) std::swap((*pixels)[i], (*pixels)[i + 2]);
  return shell::IconImage{std::move(*pixels), width, height};
}

}  // namespace kestu::context
