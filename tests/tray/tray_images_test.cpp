/*
 * Checks the embedded tray images twice, first as raw PNG headers and then as decoded RGBA pixels,
 * where the white and black variants must have the same shape.
 */
#include "tray/tray_images.h"

#include <gtest/gtest.h>

namespace kestu::tray {
namespace {

constexpr TrayIconVariant kVariants[] = {TrayIconVariant::Colour, TrayIconVariant::White,
                                         TrayIconVariant::Black};

// Rows follow each other without padding, four bytes to a pixel with alpha last. At width 64, the
// point (32, 4) is pixel 4 * 64 + 32 = 288, so its alpha is byte 1155.
std::uint8_t alpha_at(const shell::IconImage& image, int x, int y) {
  return image.rgba[(std::size_t(y) * image.width + x) * 4 + 3];
}

TEST(TrayImages, EmbeddedFilesAre64By64RgbaPngsNotInterlaced) {
  for (auto variant : kVariants) {
    auto png = kTrayPngs[static_cast<std::size_t>(variant)];
    // The PNG signature and the whole IHDR chunk take 8 + 25 = 33 bytes, so the fixed offsets
    // below stay in range.
    ASSERT_GT(png.size(), 33u);
    // IHDR: width and height (big-endian), bit depth, colour type, ..., interlace.
    EXPECT_EQ(png[16] << 24 | png[17] << 16 | png[18] << 8 | png[19], 64);
    EXPECT_EQ(png[20] << 24 | png[21] << 16 | png[22] << 8 | png[23], 64);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
    EXPECT_EQ(png[28], 0);
  }
}

TEST(TrayImages, EachVariantDecodesTo64By64Pixels) {
  for (auto variant : kVariants) {
    auto image = tray_image(variant);
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(image.height, 64u);
    EXPECT_EQ(image.rgba.size(), 64u * 64u * 4u);
  }
}

TEST(TrayImages, ColourIsAnOpaqueRoundedSquareAndTheMonochromesShareTheirLines) {
  auto colour = tray_image(TrayIconVariant::Colour);
  EXPECT_EQ(alpha_at(colour, 0, 0), 0);  // outside the rounded corner
  EXPECT_EQ(alpha_at(colour, 32, 4), 255);
  auto white = tray_image(TrayIconVariant::White);
  auto black = tray_image(TrayIconVariant::Black);
  EXPECT_EQ(alpha_at(white, 32, 4), 0);  // transparent background
  int drawn = 0;
  for (std::size_t i = 0; i < white.rgba.size(); i += 4) {
    EXPECT_EQ(white.rgba[i + 3], black.rgba[i + 3]);
    // Colour is compared only where a pixel is fully opaque; softer edge pixels need only equal
    // alpha.
    if (white.rgba[i + 3] == 255) {
      ++drawn;
      EXPECT_EQ(white.rgba[i], 255);
      EXPECT_EQ(black.rgba[i], 0);
    }
  }
  // Without this, two blank images would pass.
  EXPECT_GT(drawn, 100);
}

}  // namespace
}  // namespace kestu::tray
