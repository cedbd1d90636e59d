// The default window icon, made from our own icon compiled into the program.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "shell/context.h"

namespace kestu::context {

// icons/128x128.png as compiled in; empty when the build had no icon file.
std::span<const std::uint8_t> default_icon_png();

// Decodes PNG bytes to RGBA; nothing when they do not decode.
std::optional<shell::IconImage> decode_png_icon(std::span<const std::uint8_t> png);

// The window icon; nothing when it cannot be made (silently).
std::optional<shell::IconImage> load_default_icon();

}  // namespace kestu::context
