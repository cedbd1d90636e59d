// Linux: gdk-pixbuf, with its loader picked by us (PNG or ICO only), never by
// its own sniffing over every format it knows.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "shell/image_decode.h"

namespace kestu::shell {
namespace {

// What the loader's signals tell while it decodes.
struct Watch {
  Status size_ok;
  std::vector<bool> rows_done;  // one per row of the pixels, once allocated
};

// Size 0 by 0 makes the loader stop before it allocates the pixels.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  watch->size_ok = check_image_size(width, height);
  if (!watch->size_ok) gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// The loader's pixel memory is not cleared, and a file that ends early still
// closes without an error: rows it never wrote must neither reach the page
// as stale memory nor pass as an image.
void on_area_prepared(GdkPixbufLoader* loader, gpointer data) {
  GdkPixbuf* pixels = gdk_pixbuf_loader_get_pixbuf(loader);
  if (pixels == nullptr) return;
  gdk_pixbuf_fill(pixels, 0);
  static_cast<Watch*>(data)->rows_done.assign(std::size_t(gdk_pixbuf_get_height(pixels)), false);
}

void on_area_updated(GdkPixbufLoader*, int, int y, int, int height, gpointer data) {
  auto& rows = static_cast<Watch*>(data)->rows_done;
  const std::size_t end = std::min(rows.size(), std::size_t(std::max(0, y + height)));
  for (std::size_t row = std::size_t(std::max(0, y)); row < end; ++row) rows[row] = true;
}

bool every_row_done(const Watch& watch) {
  return std::find(watch.rows_done.begin(), watch.rows_done.end(), false) == watch.rows_done.end();
}

std::string take_message(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

// Always 8 bits a sample and four channels, whatever the file held.
Result<IconImage> to_rgba(GdkPixbuf* decoded) {
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
  if (rgba == nullptr || gdk_pixbuf_get_colorspace(rgba) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(rgba) != 8 || gdk_pixbuf_get_n_channels(rgba) != 4) {
    if (rgba != nullptr) g_object_unref(rgba);
    return fail("image does not decode: unexpected pixel layout");
  }
  IconImage image;
  image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba));
  image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba));
  const std::size_t stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgba));
  const std::size_t row = std::size_t{image.width} * 4;
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
  image.rgba.resize(row * image.height);
  for (std::size_t y = 0; y < image.height; ++y)
    std::memcpy(image.rgba.data() + row * y, pixels + stride * y, row);
  g_object_unref(rgba);
  return image;
}

}  // namespace

Result<IconImage> decode_one_image(ImageFormat format, std::span<const std::uint8_t> bytes) {
  const char* type = format == ImageFormat::Png ? "png" : "ico";
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, &error);
  if (loader == nullptr)
    return fail(std::string("no ") + type + " decoder: " + take_message(error));

  Watch watch;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &watch);
  g_signal_connect(loader, "area-prepared", G_CALLBACK(on_area_prepared), &watch);
  g_signal_connect(loader, "area-updated", G_CALLBACK(on_area_updated), &watch);
  const bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error);
  // Closed in every case; a write that failed has set the error already.
  const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
  GdkPixbuf* decoded = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;

  Result<IconImage> result = fail("image does not decode");
  if (!watch.size_ok) {
    result = std::move(watch.size_ok).take_error();
  } else if (!written || !closed || decoded == nullptr) {
    result = fail("image does not decode: " + take_message(error));
    error = nullptr;
  } else if (!every_row_done(watch)) {
    result = fail("image does not decode: the data ends before the last row");
  } else {
    result = to_rgba(decoded);
  }
  if (error != nullptr) g_error_free(error);
  g_object_unref(loader);
  return result;
}

}  // namespace kestu::shell
