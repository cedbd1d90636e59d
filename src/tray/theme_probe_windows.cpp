// Windows: the resting image follows the taskbar theme in the user's registry.
#include "tray/theme_probe.h"
#include "tray/theme_registry.h"

namespace kestu::tray {

TrayIconVariant theme_variant() {
  return registry_theme_variant(windows::system_registry());
}

}  // namespace kestu::tray
