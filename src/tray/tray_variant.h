// The three images of the tray icon, by the value each has in the image table.
#pragma once

#include <cstdint>

namespace kestu::tray {

enum class TrayIconVariant : std::uint8_t {
  Colour = 0,  // the blink phase
  White = 1,   // resting on a dark panel, and whenever the theme is unknown
  Black = 2,   // resting on a light panel
};

}  // namespace kestu::tray
