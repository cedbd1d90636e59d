// A small program for the end-to-end tests and benchmarks: the shell on the
// GTK backend with the embedded start page, the main window's settings, and a
// few commands of its own. Runs under WebDriver like the real program.
//
//   app_platform            -> "linux-x86_64"
//   e2e_echo {…}            -> the payload back
//   e2e_emit {count, batch} -> emits `count` events "e2e-tick" to every page,
//                              `batch` per turn of the main loop; null when queued
//   e2e_irc_flood {lines}   -> a connection thread reads `lines` IRC lines from a
//                              flooding peer and emits each as "irc-line" through
//                              the program's emitter; null when started
#include <sys/socket.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_table.h"
#include "assets/embedded_assets.h"
#include "context/access_control.h"
#include "irc/connection.h"
#include "irc/host.h"
#include "irc/registry.h"
#include "irc_flood.h"
#include "shell/backends/gtk/gtk_backend.h"
#include "shell/bridge/bridge_scripts.h"
#include "shell/builder.h"
#include "shell/semver.h"

namespace {

using namespace kestu::shell;

Context make_context() {
  Context context;
  context.config.identity = {"Kestu", "kestu", "0.2.0", "app.kestu.e2e"};
  context.package.name = "Kestu";
  context.package.version = *SemVer::parse("0.2.0");
  WindowConfig main;
  main.label = "main";
  main.title = "Kestu";
  main.width = 1280;
  main.height = 800;
  main.min_width = 380;
  main.min_height = 560;
  main.decorations = false;
  context.config.windows = {main};
  context.config.security.csp =
      "default-src 'self'; connect-src 'self'; script-src 'self' 'wasm-unsafe-eval'; "
      "style-src 'self' 'unsafe-inline'; img-src 'self' data:";
  context.assets =
      std::make_unique<kestu::assets::AssetTable>(kestu::assets::embedded_asset_data());
  context.bridge_scripts = default_bridge_scripts();
  // The program's own access table, so pages here pass the same gate.
  if (auto access = kestu::context::access_control()) context.access = std::move(access->table);
  return context;
}

// Emits the next `batch` events, then queues itself for the next turn.
void emit_batches(App app, long next, long count, long batch) {
  const long end = std::min(count, next + batch);
  for (long i = next; i < end; ++i) (void)app.emit("e2e-tick", Json(i));
  if (end < count)
    app.run_on_main([app, end, count, batch] { emit_batches(app, end, count, batch); });
}

// The IRC bridge's view of the application, as the program adapts it.
class EmittingIrcHost final : public kestu::irc::IrcHost {
 public:
  explicit EmittingIrcHost(App app) : app_(std::move(app)) {}
  void emit_all(std::string_view event, const Json& payload) override {
    (void)app_.emit(event, payload);
  }
  kestu::Status run_blocking(std::function<void()>) override {
    return kestu::fail("no blocking pool in the flood host");
  }
  kestu::irc::Irc& registry() override { return irc_; }

 private:
  App app_;
  kestu::irc::Irc irc_;
};

// A connection thread over a socket pair whose other end a peer floods.
void start_irc_flood(const App& app, int lines) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
  std::thread([app, lines, fds] {
    const std::string bytes = kestu::bench::irc_flood_bytes(lines);
    std::thread peer = kestu::bench::start_irc_flood(fds[1], bytes);
    auto [sender, receiver] = kestu::irc::make_outgoing_queue();
    kestu::irc::run_connection(std::make_shared<EmittingIrcHost>(app), "flood",
                               std::move(receiver), kestu::irc::make_plain_stream(fds[0]));
    peer.join();
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  auto app_slot = std::make_shared<std::unique_ptr<App>>();

  Builder builder;
  builder.set_setup([app_slot](App& app) -> kestu::Status {
    *app_slot = std::make_unique<App>(app);
    return {};
  });
  builder.set_command_handler([app_slot](Invoke call) {
    if (call.name == "app_platform") {
      call.reply.resolve("linux-x86_64");
      return true;
    }
    if (call.name == "e2e_echo") {
      if (const Json* payload = std::get_if<Json>(&call.payload)) {
        call.reply.resolve(*payload);
      } else {
        call.reply.resolve(static_cast<long>(std::get<Bytes>(call.payload).size()));
      }
      return true;
    }
    if (call.name == "e2e_emit" && *app_slot) {
      const Json* payload = std::get_if<Json>(&call.payload);
      const long count = payload ? payload->value("count", 1L) : 1L;
      const long batch = payload ? std::max(1L, payload->value("batch", count)) : count;
      call.reply.resolve(nullptr);
      emit_batches(**app_slot, 0, count, batch);
      return true;
    }
    if (call.name == "e2e_irc_flood" && *app_slot) {
      const Json* payload = std::get_if<Json>(&call.payload);
      const int lines = payload ? payload->value("lines", 1) : 1;
      call.reply.resolve(nullptr);
      start_irc_flood(**app_slot, lines);
      return true;
    }
    return false;
  });
  auto runner = builder.build(make_context(), std::make_unique<GtkBackend>(), args);
  if (!runner.ok()) {
    std::cerr << "e2e host: " << runner.error() << "\n";
    return 1;
  }
  return (*runner)->run();
}
