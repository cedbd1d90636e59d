// Turning an icon's bitmaps, as Windows hands them out, into the RGBA image
// of the default window icon. Apart from any platform, so the rules for
// alpha and the mask are the same everywhere they are tested.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "shell/context.h"

namespace kestu::context {

enum class RowOrder { TopDown, BottomUp };

// Pixels of a bitmap read at 32 bits a pixel: blue, green, red and a fourth
// byte (alpha, or 0 in a bitmap without alpha), 4 bytes each, rows unpadded.
struct DibPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  RowOrder rows = RowOrder::TopDown;
  std::vector<std::uint8_t> bgra;
};

// The two bitmaps of an icon. colour() and mask() give nothing when reading
// fails or copies fewer rows than the bitmap has.
class IconBitmaps {
 public:
  virtual ~IconBitmaps() = default;
  // A monochrome icon has a mask and no colour bitmap.
  virtual bool has_colour() const = 0;
  virtual std::optional<DibPixels> colour() = 0;
  virtual std::optional<DibPixels> mask() = 0;
};

// The side of the large icon from a system metric: one of 0 or less is 32.
std::uint32_t icon_side(int metric);

// The icon as RGBA, rows top to bottom. Alpha stays as read when any pixel's
// fourth byte is non-zero, and the mask is then never read; otherwise alpha
// is 255 where the mask's first byte is 0 and 0 elsewhere. Nothing for a
// monochrome icon, a failed read or a buffer shorter than its size says.
std::optional<shell::IconImage> icon_image(IconBitmaps& bitmaps);

}  // namespace kestu::context
