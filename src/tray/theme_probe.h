// Which resting image contrasts with the desktop's panel, asked at every
// blink tick; the desktop's own answer is followed, not asked again.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tray/tray_variant.h"

namespace kestu::tray {

enum class ColourScheme { Dark, Light };

// Where the desktop's colour preference comes from. Safe from any thread.
class ThemeProbe {
 public:
  virtual ~ThemeProbe() = default;
  // nullopt when the desktop states no preference or cannot be read.
  virtual std::optional<ColourScheme> colour_scheme() const = 0;
};

// The desktop portal's "color-scheme" setting, followed over one session-bus
// connection for the process (portal_scheme.h), else GTK's
// gtk-application-prefer-dark-theme in its settings file.
class DesktopThemeProbe final : public ThemeProbe {
 public:
  std::optional<ColourScheme> colour_scheme() const override;
};

// GTK's settings.ini under the user's configuration folder.
std::optional<ColourScheme> gtk_colour_scheme(const std::string& settings_ini);

// Replaces the probe theme_variant asks (tests); the default is DesktopThemeProbe.
void set_theme_probe(std::shared_ptr<const ThemeProbe> probe);

// White or Black, never Colour: Black on a light panel, White otherwise.
TrayIconVariant theme_variant();

}  // namespace kestu::tray
