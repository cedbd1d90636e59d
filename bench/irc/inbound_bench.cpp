// Inbound throughput of a connection thread (read, framing, decoding, event
// payloads) against a bare read of the same bytes, and how long a queued line
// waits behind an idle read.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "irc/connection.h"
#include "irc_flood.h"
#include "irc/registry.h"

namespace kestu::irc {
namespace {

// Builds the payloads like the real emitter's caller, then drops them.
class CountingHost final : public IrcHost {
 public:
  void emit_all(std::string_view event, const nlohmann::json& payload) override {
    // Only line events are counted, so other events cannot hide a lost line in the check after the
    // run. Relaxed order is enough for a bare count.
    if (event == kEventLine) lines.fetch_add(1, std::memory_order_relaxed);
    benchmark::DoNotOptimize(payload);
  }
  Status run_blocking(std::function<void()>) override { return fail("no blocking pool"); }
  Irc& registry() override { return irc_; }
  std::atomic<long> lines{0};

 private:
  Irc irc_;
};

constexpr int kLinesPerRun = 200'000;

const std::string& flood() {
  // Built once and kept until the program ends, so the view held by the writer thread stays valid.
  static const std::string bytes = bench::irc_flood_bytes(kLinesPerRun);
  return bytes;
}

std::thread start_flood(int fd) { return bench::start_irc_flood(fd, flood()); }

void BM_InboundLinesThroughConnection(benchmark::State& state) {
  for (auto _ : state) {
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    auto host = std::make_shared<CountingHost>();
    auto [sender, receiver] = make_outgoing_queue();
    // The flood is far larger than a socket buffer, so it needs its own thread: send blocks until
    // the other end is drained.
    std::thread writer = start_flood(fds[1]);
    // Runs on the benchmark's thread and returns once the writer has closed its end and the stream
    // is over.
    run_connection(host, "bench", std::move(receiver), make_plain_stream(fds[0]));
    writer.join();
    if (host->lines != kLinesPerRun) state.SkipWithError("lines lost");
  }
  // Three iterations, for example, count as 600,000 lines.
  state.SetItemsProcessed(state.iterations() * kLinesPerRun);
  state.SetBytesProcessed(state.iterations() * static_cast<long>(flood().size()));
}
// Wall time, because part of the work happens on the writer thread.
BENCHMARK(BM_InboundLinesThroughConnection)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InboundPlainSocketRead(benchmark::State& state) {
  char buffer[4096];
  for (auto _ : state) {
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    // The same bytes and writer as above, so the difference between the two results is the cost of
    // the connection code.
    std::thread writer = start_flood(fds[1]);
    while (::recv(fds[0], buffer, sizeof buffer, 0) > 0) benchmark::DoNotOptimize(buffer);
    ::close(fds[0]);
    writer.join();
  }
  state.SetItemsProcessed(state.iterations() * kLinesPerRun);
  state.SetBytesProcessed(state.iterations() * static_cast<long>(flood().size()));
}
BENCHMARK(BM_InboundPlainSocketRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// A line queued at a random moment on a silent connection, until its bytes
// reach the peer. Bounded by the 100 ms idle read time-out.
void BM_QueuedLineWaitOnIdleConnection(benchmark::State& state) {
  int fds[2];
  ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
  (void)set_read_timeout(fds[0], std::chrono::milliseconds(100));
  auto host = std::make_shared<CountingHost>();
  auto [sender, receiver] = make_outgoing_queue();
  // The lambda is mutable so that rx can be moved on. It borrows host and fds, so the thread must
  // be joined before this function returns.
  std::thread connection([&, rx = std::move(receiver)]() mutable {
    run_connection(host, "idle", std::move(rx), make_plain_stream(fds[0]));
  });
  std::mt19937 random(42);
  // Covers the whole 100 ms time-out, so lines are queued at any point of an idle read.
  std::uniform_int_distribution<int> offset_us(0, 100'000);
  double worst = 0, total = 0;
  char buffer[64];
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::microseconds(offset_us(random)));
    const auto queued = std::chrono::steady_clock::now();
    sender.send(IrcOutgoing::Line("PING :x\r\n"));
    std::size_t got = 0;
    // The line is 9 bytes with its CR LF, and a stream may deliver it in pieces, such as 4 and
    // then 5.
    while (got < 9)
      got +=
          static_cast<std::size_t>(std::max<ssize_t>(0, ::recv(fds[1], buffer, sizeof buffer, 0)));
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - queued).count();
    // Reports the wait alone, leaving out the random sleep.
    state.SetIterationTime(waited);
    worst = std::max(worst, waited);
    total += waited;
  }
  // Must precede the join, which waits for run_connection to return.
  sender.send(IrcOutgoing::Close());
  connection.join();
  ::close(fds[1]);
  // Seconds to milliseconds: a total of 2 s over 40 iterations gives 50.
  state.counters["mean_ms"] = total / static_cast<double>(state.iterations()) * 1000;
  state.counters["max_ms"] = worst * 1000;
}
BENCHMARK(BM_QueuedLineWaitOnIdleConnection)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestu::irc

BENCHMARK_MAIN();
