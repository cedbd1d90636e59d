// What read_asset costs beyond the decompression itself: streaming in 4 KiB
// steps into a buffer that starts at the stored length and grows, against
// one-shot decoding into buffers already of the right size.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <vector>

#include "assets/asset_table.h"
#include "assets/embedded_assets.h"

namespace {

using kestu::assets::AssetTable;
using kestu::assets::embedded_asset_data;

// Decodes the whole table once more just to add up the sizes, so the benchmarks call it after
// their timed loops. The dereference relies on each listed stream decoding.
std::size_t total_decoded_bytes(const AssetTable& table) {
  std::size_t total = 0;
  for (const auto& asset : table.list_assets()) total += table.read_asset(asset.key)->size();
  return total;
}

void BM_ReadAssetWholeTable(benchmark::State& state) {
  const AssetTable table(embedded_asset_data());
  // Listed once, outside the loop, so the timing covers only the key lookup and the decoding.
  const auto assets = table.list_assets();
  for (auto _ : state) {
    for (const auto& asset : assets) {
      auto bytes = table.read_asset(asset.key);
      benchmark::DoNotOptimize(bytes);
    }
  }
  // Throughput counts decoded bytes, not the smaller stored ones, and both benchmarks count alike,
  // so their rates can be compared.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total_decoded_bytes(table)));
  state.counters["files"] = static_cast<double>(assets.size());
}
BENCHMARK(BM_ReadAssetWholeTable);

void BM_PlainBrotliWholeTable(benchmark::State& state) {
  const AssetTable table(embedded_asset_data());
  const auto assets = table.list_assets();
  std::vector<std::vector<std::uint8_t>> buffers;
  // One untimed decode per asset gives the exact buffer size, so the timed loop neither allocates
  // nor grows anything.
  for (const auto& asset : assets) buffers.emplace_back(table.read_asset(asset.key)->size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < assets.size(); ++i) {
      // Goes in as the buffer's capacity and comes back as the decoded length, so it must be set
      // again before each call.
      std::size_t size = buffers[i].size();
      const auto result = BrotliDecoderDecompress(assets[i].bytes.size(), assets[i].bytes.data(),
                                                  &size, buffers[i].data());
      benchmark::DoNotOptimize(result);
      benchmark::DoNotOptimize(buffers[i].data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total_decoded_bytes(table)));
  state.counters["files"] = static_cast<double>(assets.size());
}
BENCHMARK(BM_PlainBrotliWholeTable);

}  // namespace
