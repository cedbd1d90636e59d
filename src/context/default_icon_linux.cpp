// Linux: the compiled-in PNG decoded with gdk-pixbuf.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "context/default_icon.h"

namespace kestu::context {

std::optional<shell::IconImage> decode_png_icon(std::span<const std::uint8_t> png) {
  if (png.empty()) return std::nullopt;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return std::nullopt;
  const bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
  // Closed whatever the write gave, because a loader must not lose its last reference while open.
  // Closing also ends the parsing, so data that stops early can fail here after a successful
  // write.
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  // Borrowed from the loader, which must therefore outlive its use; it gets no unref of its own.
  GdkPixbuf* decoded = (written && closed) ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  std::optional<shell::IconImage> icon;
  // Always 8 bits per sample and four channels, whatever the file held.
  GdkPixbuf* rgba = decoded != nullptr ? gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0) : nullptr;
  if (rgba != nullptr && gdk_pixbuf_get_bits_per_sample(rgba) == 8 &&
      gdk_pixbuf_get_n_channels(rgba) == 4) {
    const int width = gdk_pixbuf_get_width(rgba);
    const int height = gdk_pixbuf_get_height(rgba);
    const int stride = gdk_pixbuf_get_rowstride(rgba);
    const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
    shell::IconImage image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    // The image's rows are packed, while pixbuf rows may be padded up to the stride. Copying row
    // by row drops the padding and never reads it after the last row, where it may be absent.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    image.rgba.resize(row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      std::memcpy(image.rgba.data() + row * y, pixels + static_cast<std::size_t>(stride) * y, row);
    }
    icon = std::move(image);
  }
  // Adding alpha made a new pixbuf that belongs to this function, apart from the loader's.
  if (rgba != nullptr) g_object_unref(rgba);
  g_object_unref(loader);
  return icon;
}

std::optional<shell::IconImage> load_default_icon() {
  return decode_png_icon(default_icon_png());
}

}  // namespace kestu::context
