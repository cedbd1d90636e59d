// The embedded tray images and their decoding.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "shell/context.h"
#include "tray/tray_variant.h"

namespace kestu::tray {

// The PNG files packed into the executable, indexed by the variant's value.
extern const std::array<std::span<const std::uint8_t>, 3> kTrayPngs;

// A newly decoded 64 x 64 image of the variant. The files are part of the
// build: one that does not decode stops the process.
shell::IconImage tray_image(TrayIconVariant variant);

}  // namespace kestu::tray
