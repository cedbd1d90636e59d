// The user's directories on Linux: the XDG base directories and the user
// directories (xdg-user-dirs), as GLib reads them.
#include <glib.h>

#include "shell/commands/base_directory.h"

namespace kestu::shell::commands {
namespace {

// GLib gives null for a user directory that is not set up, which becomes an error here because a
// std::string cannot be built from null. The text belongs to GLib, so it is copied and not freed.
Result<std::string> special(GUserDirectory kind, std::string_view what) {
  const char* dir = g_get_user_special_dir(kind);
  if (!dir || !*dir) return fail("the user has no " + std::string(what) + " directory");
  return std::string(dir);
}

// g_build_filename allocates its result, so it is freed here once copied. The closing nullptr ends
// its argument list.
std::string under(const char* base, const char* sub) {
  gchar* joined = g_build_filename(base, sub, nullptr);
  std::string out(joined);
  g_free(joined);
  return out;
}

}  // namespace

// The plain g_get_* calls return text that GLib owns and keeps, so each is copied into a string
// with no g_free. Only the special directories can be unset, hence the detour through special for
// those.
Result<std::string> user_directory(BaseDirectory directory) {
  switch (directory) {
    case BaseDirectory::Audio:
      return special(G_USER_DIRECTORY_MUSIC, "music");
    case BaseDirectory::Cache:
      return std::string(g_get_user_cache_dir());
    case BaseDirectory::Config:
      return std::string(g_get_user_config_dir());
    case BaseDirectory::Data:
    case BaseDirectory::LocalData:  // XDG knows no machine-local data apart
      return std::string(g_get_user_data_dir());
    case BaseDirectory::Document:
      return special(G_USER_DIRECTORY_DOCUMENTS, "documents");
    case BaseDirectory::Download:
      return special(G_USER_DIRECTORY_DOWNLOAD, "download");
    case BaseDirectory::Picture:
      return special(G_USER_DIRECTORY_PICTURES, "pictures");
    case BaseDirectory::Public:
      return special(G_USER_DIRECTORY_PUBLIC_SHARE, "public");
    case BaseDirectory::Video:
      return special(G_USER_DIRECTORY_VIDEOS, "videos");
    case BaseDirectory::Desktop:
      return special(G_USER_DIRECTORY_DESKTOP, "desktop");
    case BaseDirectory::Template:
      return special(G_USER_DIRECTORY_TEMPLATES, "templates");
    case BaseDirectory::Temp:
      return std::string(g_get_tmp_dir());
    case BaseDirectory::Home:
      return std::string(g_get_home_dir());
    case BaseDirectory::Runtime:
      // GLib falls back to the cache directory when XDG_RUNTIME_DIR is not set.
      return std::string(g_get_user_runtime_dir());
    case BaseDirectory::Font:
      return under(g_get_user_data_dir(), "fonts");
    case BaseDirectory::Executable:  // where the XDG base directories put the user's programs
      return under(g_get_home_dir(), ".local/bin");
    // Resource and the App kinds end here. base_directory_path refuses the first and maps the
    // others to a user kind before it calls this function.
    default:
      return fail("no user directory of that kind");
  }
}

}  // namespace kestu::shell::commands
