/*
 * Decodes the PNG chosen by the variant with gdk-pixbuf and copies its pixels into an owned,
 * tightly packed RGBA image. A failed decode or an unexpected pixel format aborts the process, so
 * callers have no error to handle.
 */
#include "tray/tray_images.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestu::tray {
namespace {

[[noreturn]] void embedded_image_defect() {
  std::fputs("ícone da bandeja embutido inválido\n", stderr);
  std::abort();
}

}  // namespace

shell::IconImage tray_image(TrayIconVariant variant) {
  const auto png = kTrayPngs.at(static_cast<std::size_t>(variant));
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) embedded_image_defect();
  bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
  // Closing marks the end of the data, so a truncated file may be reported only here; the result
  // is judged after it.
  bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  // The row copy below relies on exactly four 8-bit channels per pixel.
  if (!written || !closed || !pixbuf || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || !gdk_pixbuf_get_has_alpha(pixbuf) ||
      gdk_pixbuf_get_n_channels(pixbuf) != 4) {
    g_object_unref(loader);
    embedded_image_defect();
  }
  shell::IconImage image;
  image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
  image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  const std::size_t row_bytes = std::size_t{image.width} * 4;
  image.rgba.resize(row_bytes * image.height);
  // Rows may be padded in the pixbuf; the image type has none.
  for (std::uint32_t y = 0; y < image.height; ++y)
    std::memcpy(image.rgba.data() + y * row_bytes, pixels + std::size_t(y) * stride, row_bytes);
  // The loader owns the pixbuf, so it is released only after the last row is copied.
  g_object_unref(loader);
  return image;
}

}  // namespace kestu::tray
