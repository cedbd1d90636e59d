// Window icons: the record's default icon (RGBA) or, without one, the
// product's own 128 × 128 PNG built into the backend.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "base/result.h"
#include "shell/context.h"

namespace kestu::shell::gtk {

// A new pixbuf holding a copy of `icon`'s pixels; fails on a size mismatch.
Result<GdkPixbuf*> pixbuf_from_rgba(const IconImage& icon);

// A new pixbuf of the built-in icon, or nullptr when it cannot be decoded.
GdkPixbuf* builtin_icon();

}  // namespace kestu::shell::gtk
