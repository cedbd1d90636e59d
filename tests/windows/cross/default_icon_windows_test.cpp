// The default window icon from this executable's own group 32512 (the
// program's icon file), compared pixel for pixel with the file's image of
// the same size.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "context/default_icon.h"

namespace kestu::wine_tests {
namespace {

std::uint32_t le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The RGBA pixels of the file's 32-bit bitmap image of that side, rows from
// the top; empty when the file has none (a PNG-stored size).
std::vector<std::uint8_t> expected_pixels(std::uint32_t side) {
  HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (resource == nullptr) return {};
  const auto* file =
      static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, resource)));
  const DWORD size = SizeofResource(nullptr, resource);
  const unsigned count = file[4] | file[5] << 8;
  for (unsigned i = 0; i < count && 6 + 16 * (i + 1) <= size; ++i) {
    const std::uint8_t* dir = file + 6 + 16 * i;
    const std::uint32_t width = dir[0] == 0 ? 256 : dir[0];
    const std::uint32_t offset = le32(dir + 12);
    const std::uint8_t* image = file + offset;
    if (width != side || le32(image) != 40 || (image[14] | image[15] << 8) != 32) continue;
    const std::uint8_t* bgra = image + 40;  // bottom row first
    std::vector<std::uint8_t> rgba(std::size_t{side} * side * 4);
    for (std::uint32_t y = 0; y < side; ++y) {
      const std::uint8_t* row = bgra + std::size_t{side - 1 - y} * side * 4;
      for (std::uint32_t x = 0; x < side; ++x) {
        const std::uint8_t* px = row + x * 4;
        std::uint8_t* out = rgba.data() + (std::size_t{y} * side + x) * 4;
        out[0] = px[2], out[1] = px[1], out[2] = px[0], out[3] = px[3];
      }
    }
    return rgba;
  }
  return {};
}

TEST(WindowsDefaultIcon, LoadedFromResource32512AsRgba) {
  const int side = GetSystemMetrics(SM_CXICON);
  ASSERT_GT(side, 0);
  ASSERT_EQ(GetSystemMetrics(SM_CYICON), side);

  auto icon = context::load_default_icon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, static_cast<std::uint32_t>(side));
  EXPECT_EQ(icon->height, static_cast<std::uint32_t>(side));
  ASSERT_EQ(icon->rgba.size(), std::size_t(side) * side * 4);

  const auto expected = expected_pixels(static_cast<std::uint32_t>(side));
  ASSERT_FALSE(expected.empty()) << "the icon file has no 32-bit bitmap of side " << side;
  EXPECT_TRUE(icon->rgba == expected);
  // The icon has transparent corners and an opaque middle.
  EXPECT_EQ(icon->rgba[3], 0);
  const std::size_t middle = (std::size_t(side) / 2 * side + side / 2) * 4;
  EXPECT_EQ(icon->rgba[middle + 3], 255);
}

}  // namespace
}  // namespace kestu::wine_tests
