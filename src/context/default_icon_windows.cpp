// Windows: the executable's own icon group resource 32512, loaded at the
// large-icon size and read back through GDI.
#include <windows.h>

#include "context/default_icon.h"
#include "context/icon_pixels.h"

namespace kestu::context {
namespace {

constexpr WORD kIconResource = 32512;

// Both bitmaps of a loaded icon, read at the size it was loaded at. Owns the
// icon and its bitmaps and releases them however the reading ends.
class GdiIconBitmaps final : public IconBitmaps {
 public:
  GdiIconBitmaps(HICON icon, ICONINFO info, std::uint32_t width, std::uint32_t height)
      : icon_(icon), info_(info), width_(width), height_(height) {}
  ~GdiIconBitmaps() override {
    if (info_.hbmColor != nullptr) DeleteObject(info_.hbmColor);
    if (info_.hbmMask != nullptr) DeleteObject(info_.hbmMask);
    DestroyIcon(icon_);
  }
  GdiIconBitmaps(const GdiIconBitmaps&) = delete;
  GdiIconBitmaps& operator=(const GdiIconBitmaps&) = delete;

  bool has_colour() const override { return info_.hbmColor != nullptr; }
  std::optional<DibPixels> colour() override { return read(info_.hbmColor); }
  std::optional<DibPixels> mask() override { return read(info_.hbmMask); }

 private:
  // All rows at 32 bits a pixel, top row first (a negative height).
  std::optional<DibPixels> read(HBITMAP bitmap) const {
    if (bitmap == nullptr) return std::nullopt;
    DibPixels pixels{width_, height_, RowOrder::TopDown,
                     std::vector<std::uint8_t>(std::size_t{width_} * height_ * 4)};
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = static_cast<LONG>(width_);
    format.bmiHeader.biHeight = -static_cast<LONG>(height_);
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    HDC context = CreateCompatibleDC(nullptr);
    if (context == nullptr) return std::nullopt;
    const int rows =
        GetDIBits(context, bitmap, 0, height_, pixels.bgra.data(), &format, DIB_RGB_COLORS);
    DeleteDC(context);
    if (rows < 0 || static_cast<std::uint32_t>(rows) < height_) return std::nullopt;
    return pixels;
  }

  HICON icon_;
  ICONINFO info_;
  std::uint32_t width_;
  std::uint32_t height_;
};

}  // namespace

std::optional<shell::IconImage> load_default_icon() {
  const std::uint32_t width = icon_side(GetSystemMetrics(SM_CXICON));
  const std::uint32_t height = icon_side(GetSystemMetrics(SM_CYICON));
  HMODULE module = GetModuleHandleW(nullptr);
  if (module == nullptr) return std::nullopt;
  auto* icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                             static_cast<int>(width), static_cast<int>(height),
                                             LR_DEFAULTCOLOR));
  if (icon == nullptr) return std::nullopt;
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) {
    DestroyIcon(icon);
    return std::nullopt;
  }
  GdiIconBitmaps bitmaps(icon, info, width, height);
  return icon_image(bitmaps);
}

}  // namespace kestu::context
