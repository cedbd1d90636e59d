// Events emitted in one turn of the loop, then the turn that delivers them.
#include <benchmark/benchmark.h>

#include "bench_app.h"

namespace kestu::shell::bench {
namespace {

void BM_EmitBatchedPerTurn(benchmark::State& state) {
  BenchApp app;
  App handle = app.runner->app();
  const auto per_turn = state.range(0);
  const Json payload = {{"id", "irc-1"}, {"line", ":nick!u@h PRIVMSG #kestu :olá, tudo bem?"}};
  std::size_t evals = 0;
  for (auto _ : state) {
    for (int64_t i = 0; i < per_turn; ++i) (void)handle.emit("irc-line", payload);
    app.backend->run_pending();
    evals += app.window->evaluated_count();
    app.window->clear_records();
  }
  state.SetItemsProcessed(state.iterations() * per_turn);
  state.counters["evals_per_turn"] = double(evals) / double(state.iterations());
}
BENCHMARK(BM_EmitBatchedPerTurn)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

// The same events, one turn each: what the batching saves.
void BM_EmitOnePerTurn(benchmark::State& state) {
  BenchApp app;
  App handle = app.runner->app();
  const Json payload = {{"id", "irc-1"}, {"line", ":nick!u@h PRIVMSG #kestu :olá, tudo bem?"}};
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      (void)handle.emit("irc-line", payload);
      app.backend->run_pending();
    }
    app.window->clear_records();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_EmitOnePerTurn);

}  // namespace
}  // namespace kestu::shell::bench
