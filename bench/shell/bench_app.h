// A shell on the test backend with one window, run until its window exists.
#pragma once

#include <memory>
#include <string>

#include "shell/backends/test/test_backend.h"
#include "shell/builder.h"

namespace kestu::shell::bench {

struct BenchApp {
  explicit BenchApp(CommandHandler handler = {}) {
    Builder builder;
    key = builder.invoke_key();
    if (handler) builder.set_command_handler(std::move(handler));
    Context context;
    context.config.windows.push_back(WindowConfig{});
    context.package.name = "Kestu";
    auto owned = std::make_unique<test::TestBackend>();
    // Taken before ownership moves into build. From then on the runner owns the backend, so this
    // pointer is good only as long as the runner lives.
    backend = owned.get();
    runner = std::move(builder.build(std::move(context), std::move(owned), {})).value();
    // Queued before run, so the loop stops by itself and the constructor can go on to fetch the
    // window.
    runner->app().run_on_main([app = runner->app()] { app.exit(0); });
    runner->run();
    window = backend->window("main");
  }
  std::string key;
  test::TestBackend* backend = nullptr;
  std::unique_ptr<Runner> runner;
  std::shared_ptr<test::TestWindow> window;
};

}  // namespace kestu::shell::bench
