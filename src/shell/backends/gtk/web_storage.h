// Where WebKit keeps the pages' storage: local storage, IndexedDB, cookies,
// HSTS and media keys under the data folder, the HTTP and cache storage under
// the cache folder.
#pragma once

#include <string>

typedef struct _WebKitWebContext WebKitWebContext;

namespace kestu::shell::gtk {

struct WebStorage {
  std::string data_dir;
  std::string cache_dir;
};

// WebKit's default folders are named after the program name, which now names
// the desktop entry instead. They stay where earlier versions had them: named
// after the name the program was started under (the file name of its first
// argument), in the user's data and cache folders.
WebStorage web_storage_of_started_program();

// A web context whose storage is in those folders. Main thread.
WebKitWebContext* new_web_context(const WebStorage& storage);

}  // namespace kestu::shell::gtk
