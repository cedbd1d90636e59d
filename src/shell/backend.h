// The platform layer under the shell: event loop, windows and web views.
// One implementation per platform (backends/gtk) plus an in-process test
// backend (backends/test) that runs host logic without a display.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "shell/context.h"
#include "shell/invoke.h"
#include "shell/window.h"

namespace kestu::shell {

struct SchemeRequest {
  std::string uri;     // full request address
  std::string path;    // its path, still percent-encoded
  std::string method;  // "GET", ...
};

struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  Bytes body;
};

// What the shell asks of every web view it creates.
struct WebViewSetup {
  std::string scheme;      // the shell's own custom scheme, e.g. "kestu"
  std::string local_host;  // fixed host name under which pages reach it, e.g. "localhost"
  std::string start_url;   // absolute address the web view loads first
  // Serves a request of the custom scheme. Called on the main thread.
  std::function<SchemeResponse(const SchemeRequest&)> serve;
  // Only pages whose address matches one of these patterns get the scripts
  // below; see own_origin_patterns().
  std::vector<std::string> script_origins;
  // Top frame, document start, page's main world: the core bridge and plugin scripts.
  std::string main_world_script;
  // Top frame, document start, an isolated world only the shell's scripts share:
  // relays the main world's calls to the message handler. The shell leaves it
  // empty: the backend then puts in the relay that belongs to its web view,
  // with invoke_key filled by relay_with_key().
  std::string isolated_world_script;
  std::string invoke_key;
  // A message from the isolated world's handler: the raw text and a reply
  // that resolves the page-side promise with a JSON value. Main thread.
  std::function<void(std::string message, Reply reply)> on_message;
  // An address the page asked to open in a new window (which the web view
  // never makes). Main thread.
  std::function<void(std::string url)> on_new_window;
  // Window events (close request, resize, focus, ...). Main thread. After a
  // CloseRequested that no hook prevented, the backend destroys the window
  // and then raises Destroyed.
  std::function<void(Window&, WindowEvent&)> on_window_event;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Operating system's name as the page sees it ("linux", "windows").
  virtual std::string os_name() const = 0;
  // Names the program and its windows after the application; called before
  // create_event_loop.
  virtual void set_identity(const Identity&) {}
  virtual Status create_event_loop() = 0;
  virtual void set_default_icon(const IconImage&) {}
  virtual Result<std::shared_ptr<Window>> create_window(const WindowConfig&, WebViewSetup) = 0;
  // Runs the loop on the calling (main) thread; on_ready runs once the loop
  // is up. Returns the exit code once exit() was asked for.
  virtual int run(std::function<void()> on_ready) = 0;
  // Ends the loop; run() then returns code. Main thread.
  virtual void exit(int code) = 0;
  // Runs fn on the main thread, in order. Safe from any thread.
  virtual void post(std::function<void()> fn) = 0;
  virtual bool on_main_thread() const = 0;
};

}  // namespace kestu::shell
