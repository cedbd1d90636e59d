// What read_asset costs over a client of the real one's size, against the
// least any reader must pay: brotli's one-shot decoding of the same streams
// into new buffers of exactly the right size. The two alternate round by
// round in one run (so drift in the machine hits both alike), and the ratio
// of their medians is printed last.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_table.h"
#include "synthetic_client.h"

namespace kestu::assets::bench {
namespace {

constexpr int kRounds = 7;
constexpr const char* kSubject = "read_asset";
constexpr const char* kAnchor = "one_shot_into_right_sized_buffer";

const SyntheticClient& client() {
  static const SyntheticClient made = SyntheticClient::make();
  return made;
}

void count_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(client().served_bytes()));
  state.counters["files"] = static_cast<double>(client().files().size());
}

// Every file once, as the web view asks for them on start.
void read_whole_table(benchmark::State& state) {
  const AssetTable table(client().data());
  for (auto _ : state) {
    for (const auto& file : client().files()) {
      auto bytes = table.read_asset(file.key);
      if (!bytes || bytes->size() != file.bytes.size()) {
        state.SkipWithError(("read_asset failed on " + file.key).c_str());
        return;
      }
      benchmark::DoNotOptimize(bytes->data());
    }
  }
  count_bytes(state);
}

void decode_whole_table_one_shot(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& file : client().files()) {
      std::size_t size = file.bytes.size();
      auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(size);
      if (BrotliDecoderDecompress(file.stream.size(), file.stream.data(), &size, buffer.get()) !=
              BROTLI_DECODER_RESULT_SUCCESS ||
          size != file.bytes.size()) {
        state.SkipWithError(("brotli failed on " + file.key).c_str());
        return;
      }
      benchmark::DoNotOptimize(buffer.get());
    }
  }
  count_bytes(state);
}

// Keeps each round's time per side and prints the medians and their ratio.
class PairReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.benchmark_name();
      times_[name.substr(0, name.find('/'))].push_back(run.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // False when a side has no time, e.g. after an error.
  bool print_summary() {
    const double subject = median(times_[kSubject]);
    const double anchor = median(times_[kAnchor]);
    if (subject <= 0 || anchor <= 0) return false;
    std::printf("\nclient: %zu files, %.1f MB served, %.1f MB stored\n", client().files().size(),
                static_cast<double>(client().served_bytes()) / 1e6,
                static_cast<double>(client().stored_bytes()) / 1e6);
    std::printf("median of %zu rounds: %s %.2f ms, %s %.2f ms\n", times_[kSubject].size(), kSubject,
                subject, kAnchor, anchor);
    std::printf("ratio read_asset / one-shot: %.3f (target <= 1.1)\n", subject / anchor);
    return true;
  }

 private:
  static double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
  }
  std::map<std::string, std::vector<double>> times_;
};

// read_asset must give back exactly the files, or its time means nothing.
bool read_asset_is_faithful() {
  const AssetTable table(client().data());
  for (const auto& file : client().files()) {
    if (table.read_asset(file.key) != file.bytes) {
      std::fprintf(stderr, "read_asset does not give back %s\n", file.key.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace
}  // namespace kestu::assets::bench

int main(int argc, char** argv) {
  using namespace kestu::assets::bench;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::fprintf(stderr, "packing a synthetic client of the real one's size...\n");
  if (!read_asset_is_faithful()) return 1;
  for (int round = 1; round <= kRounds; ++round) {
    const std::string suffix = "/round:" + std::to_string(round);
    benchmark::RegisterBenchmark((kSubject + suffix).c_str(), read_whole_table)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((kAnchor + suffix).c_str(), decode_whole_table_one_shot)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  PairReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.print_summary() ? 0 : 1;
}
