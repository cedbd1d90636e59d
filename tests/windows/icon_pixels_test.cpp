/*
 * Runs icon_image on small bitmaps held in memory and checks both the RGBA picture, with rows from
 * the top, and which bitmaps were read to make it. The helpers build BGRA pixels, FixedBitmaps
 * hands them out, and its counters record each request. Colour is read first; the mask is needed
 * only when no colour pixel carries alpha, and then a missing or short mask means no image. The
 * fallback for the icon's side is checked separately.
 */
#include "context/icon_pixels.h"

#include <gtest/gtest.h>

namespace kestu::context {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An icon's bitmaps as fixed buffers, counting how often each is read.
class FixedBitmaps final : public IconBitmaps {
 public:
  // Independent of colour_pixels, so a test can supply colour pixels and still have the icon
  // report that it has none.
  bool colour_present = true;
  std::optional<DibPixels> colour_pixels;
  std::optional<DibPixels> mask_pixels;
  int colour_reads = 0;
  int mask_reads = 0;

  bool has_colour() const override { return colour_present; }
  // Counts the request even when there is nothing to return, as mask() does too.
  std::optional<DibPixels> colour() override {
    ++colour_reads;
    return colour_pixels;
  }
  std::optional<DibPixels> mask() override {
    ++mask_reads;
    return mask_pixels;
  }
};

// A 2 × 2 icon: top row blue, green; bottom row red, white (B, G, R, A each).
DibPixels two_by_two(RowOrder rows, std::uint8_t alpha_top, std::uint8_t alpha_bottom) {
  Bytes top{0xFF, 0, 0, alpha_top, 0, 0xFF, 0, alpha_top};
  Bytes bottom{0, 0, 0xFF, alpha_bottom, 0xFF, 0xFF, 0xFF, alpha_bottom};
  // Starts with the row that comes first in memory. Both orders describe the same picture, so the
  // expected RGBA does not depend on rows.
  Bytes all = rows == RowOrder::TopDown ? top : bottom;
  const Bytes& second = rows == RowOrder::TopDown ? bottom : top;
  all.insert(all.end(), second.begin(), second.end());
  return {2, 2, rows, all};
}

// Repeats each given byte as blue, green and red with a zero fourth byte. The list is not checked
// against width and height, which lets a test build a mask that is too short.
DibPixels mask_of(std::uint32_t width, std::uint32_t height, Bytes first_bytes) {
  Bytes bgra;
  for (auto b : first_bytes) bgra.insert(bgra.end(), {b, b, b, 0});
  return {width, height, RowOrder::TopDown, bgra};
}

TEST(IconSide, NonPositiveMetricIs32) {
  EXPECT_EQ(icon_side(0), 32u);
  EXPECT_EQ(icon_side(-5), 32u);
  EXPECT_EQ(icon_side(48), 48u);
}

TEST(IconImage, AlphaKeptAndMaskNeverRead) {
  for (auto rows : {RowOrder::TopDown, RowOrder::BottomUp}) {
    FixedBitmaps bitmaps;
    bitmaps.colour_pixels = two_by_two(rows, 0x80, 0x00);  // one row is enough to carry alpha
    // Were this mask applied, every pixel would become transparent, so a wrong use would show in
    // the alpha as well as in the counter.
    bitmaps.mask_pixels = mask_of(2, 2, {0xFF, 0xFF, 0xFF, 0xFF});
    auto image = icon_image(bitmaps);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 2u);
    // Blue and red change places: the first pixel, FF 00 00 80 as BGRA, becomes 00 00 FF 80. The
    // bottom row keeps its alpha of zero.
    const Bytes expected{0,    0, 0xFF, 0x80, 0,    0xFF, 0,    0x80,
                         0xFF, 0, 0,    0x00, 0xFF, 0xFF, 0xFF, 0x00};
    EXPECT_EQ(image->rgba, expected);
    EXPECT_EQ(bitmaps.mask_reads, 0);
  }
}

TEST(IconImage, WithoutAlphaTheMaskDecides) {
  FixedBitmaps bitmaps;
  bitmaps.colour_pixels = two_by_two(RowOrder::BottomUp, 0, 0);
  // The mask runs from the top while the colour runs from the bottom, so each must be read in its
  // own row order. Zero makes a pixel opaque (255) and a nonzero byte, even 0x01, makes it
  // transparent (0).
  bitmaps.mask_pixels = mask_of(2, 2, {0x00, 0xFF, 0x00, 0x01});
  auto image = icon_image(bitmaps);
  ASSERT_TRUE(image);
  const Bytes expected{0, 0, 0xFF, 255, 0, 0xFF, 0, 0, 0xFF, 0, 0, 255, 0xFF, 0xFF, 0xFF, 0};
  EXPECT_EQ(image->rgba, expected);
  EXPECT_EQ(bitmaps.mask_reads, 1);
}

TEST(IconImage, ASmallerMaskReachesOnlyItsOwnPixels) {
  FixedBitmaps bitmaps;
  bitmaps.colour_pixels = two_by_two(RowOrder::TopDown, 0, 0);
  // The single mask pixel covers only the top left one, which becomes opaque; the three outside
  // the mask keep alpha zero.
  bitmaps.mask_pixels = mask_of(1, 1, {0x00});
  auto image = icon_image(bitmaps);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->rgba[3], 255);
  EXPECT_EQ(image->rgba[7], 0);
  EXPECT_EQ(image->rgba[11], 0);
  EXPECT_EQ(image->rgba[15], 0);
}

TEST(IconImage, NothingForMonochromeOrUnreadableBitmaps) {
  FixedBitmaps monochrome;
  monochrome.colour_present = false;
  // The pixels are good and carry alpha, so only has_colour() can be the reason for the refusal,
  // and it must be asked before colour() is read.
  monochrome.colour_pixels = two_by_two(RowOrder::TopDown, 0xFF, 0xFF);
  EXPECT_FALSE(icon_image(monochrome));
  EXPECT_EQ(monochrome.colour_reads, 0);

  FixedBitmaps no_colour;
  EXPECT_FALSE(icon_image(no_colour));

  FixedBitmaps short_colour;
  short_colour.colour_pixels = two_by_two(RowOrder::TopDown, 0xFF, 0xFF);
  // Leaves 15 bytes where 2 × 2 pixels of four bytes need 16.
  short_colour.colour_pixels->bgra.pop_back();
  EXPECT_FALSE(icon_image(short_colour));

  FixedBitmaps no_mask;
  no_mask.colour_pixels = two_by_two(RowOrder::TopDown, 0, 0);
  EXPECT_FALSE(icon_image(no_mask));
  // With no alpha in the colour the mask had to be asked for once, even though there was none.
  EXPECT_EQ(no_mask.mask_reads, 1);

  FixedBitmaps short_mask;
  short_mask.colour_pixels = two_by_two(RowOrder::TopDown, 0, 0);
  // Three pixels give 12 bytes instead of 16.
  short_mask.mask_pixels = mask_of(2, 2, {0, 0, 0});
  EXPECT_FALSE(icon_image(short_mask));
}

}  // namespace
}  // namespace kestu::context
