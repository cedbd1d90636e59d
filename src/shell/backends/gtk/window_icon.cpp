/*
 * Makes GdkPixbuf icons from raw RGBA pixels or from the built-in PNG; in both cases the caller
 * owns the returned reference.
 */
#include "shell/backends/gtk/window_icon.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kestu::shell::gtk {

std::span<const std::uint8_t> builtin_icon_png();  // generated at build time

Result<GdkPixbuf*> pixbuf_from_rgba(const IconImage& icon) {
  // Four bytes per pixel, multiplied as size_t: a 32x32 icon needs 4096 bytes.
  const std::size_t expected = std::size_t{icon.width} * icon.height * 4;
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != expected) {
    return fail("window icon: " + std::to_string(icon.rgba.size()) + " bytes do not make a " +
                std::to_string(icon.width) + "x" + std::to_string(icon.height) + " RGBA image");
  }
  // g_bytes_new copies the pixels, so the pixbuf does not depend on icon afterwards. Rows have no
  // padding, hence the stride of width * 4.
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

GdkPixbuf* builtin_icon() {
  const auto png = builtin_icon_png();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns the pixbuf, so a reference is taken before the loader is released.
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace kestu::shell::gtk
