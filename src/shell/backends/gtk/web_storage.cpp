#include "shell/backends/gtk/web_storage.h"

#include <webkit2/webkit2.h>

namespace kestu::shell::gtk {
namespace {

// The file name of the first argument, read as GLib reads it when it names a
// program that did not name itself.
std::string started_program_name() {
  gchar* contents = nullptr;
  gsize length = 0;
  std::string name;
  if (g_file_get_contents("/proc/self/cmdline", &contents, &length, nullptr) && length > 0) {
    gchar* base = g_path_get_basename(contents);  // up to the first NUL: argv[0]
    name = base;
    g_free(base);
  }
  g_free(contents);
  return name.empty() || name == "." || name == "/" ? "kestu" : name;
}

std::string in_folder(const char* base, const std::string& name) {
  gchar* path = g_build_filename(base, name.c_str(), nullptr);
  std::string text(path);
  g_free(path);
  return text;
}

}  // namespace

WebStorage web_storage_of_started_program() {
  const std::string name = started_program_name();
  return {in_folder(g_get_user_data_dir(), name), in_folder(g_get_user_cache_dir(), name)};
}

WebKitWebContext* new_web_context(const WebStorage& storage) {
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", storage.data_dir.c_str(), "base-cache-directory",
      storage.cache_dir.c_str(),
      // WebKit's default keeps the HSTS list beside the data, not the caches.
      "hsts-cache-directory", storage.data_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return context;
}

}  // namespace kestu::shell::gtk
