// The host's handling of one page message: parse, key check, origin, routing,
// answer. The handler answers like the host's `app_platform`.
#include <benchmark/benchmark.h>

#include "bench_app.h"

namespace kestu::shell::bench {
namespace {

// Times deliver_message alone. The message is built once by the caller, so its serialisation is
// not measured.
void run_calls(benchmark::State& state, const std::string& message, BenchApp& app) {
  std::size_t since_clear = 0;
  for (auto _ : state) {
    app.window->deliver_message(message);
    // The test window keeps records of what it was sent, so they are cleared now and then to bound
    // memory. Doing it once in 4096 calls, with the clock paused, keeps both the clearing and the
    // cost of pausing out of the figures.
    if (++since_clear == 4096) {
      state.PauseTiming();
      app.window->clear_records();
      since_clear = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_BridgeAppPlatform(benchmark::State& state) {
  BenchApp app([](Invoke call) {
    // False means the command is not this handler's.
    if (call.name != "app_platform") return false;
    call.reply.resolve("linux-x86_64");
    return true;
  });
  std::string message =
      Json{{"key", app.key}, {"id", 7}, {"cmd", "app_platform"}, {"payload", Json::object()}}
          .dump();
  run_calls(state, message, app);
  if (app.window->answers().empty() || !app.window->answers().back().ok)
    state.SkipWithError("the call was not answered");
}
BENCHMARK(BM_BridgeAppPlatform);

// No command handler is set, so the shell itself has to deal with this command.
void BM_BridgeShellWindowCommand(benchmark::State& state) {
  BenchApp app;
  std::string message = Json{
      {"key", app.key},
      {"id", 7},
      {"cmd", "plugin:window|is_maximized"},
      {"payload",
       Json::object()}}.dump();
  run_calls(state, message, app);
}
BENCHMARK(BM_BridgeShellWindowCommand);

void BM_BridgeWrongKey(benchmark::State& state) {
  BenchApp app;
  std::string wrong = app.key;
  // Changes one character and keeps the length, so the first 19 characters still match the real
  // key. A '0' becomes '1' and anything else becomes '0', so the result always differs.
  wrong[19] = wrong[19] == '0' ? '1' : '0';
  std::string message =
      Json{{"key", wrong}, {"id", 7}, {"cmd", "app_platform"}, {"payload", Json::object()}}.dump();
  run_calls(state, message, app);
}
BENCHMARK(BM_BridgeWrongKey);

}  // namespace
}  // namespace kestu::shell::bench
