// read_asset over a packed folder the size of the real web client (about 40
// files, 12.5 MB as served, a 2.6 MB script and a 7.8 MB wasm module), against
// one-shot brotli decoding of the same streams into a new buffer of the right
// size. The folder is generated (seeded, so every run packs the same bytes)
// and packed once with the build's own packer.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

#include "assets/asset_table.h"
#include "pack_folder.h"

namespace {

namespace fs = std::filesystem;
using kestu::assets::AssetData;
using kestu::assets::AssetRecord;
using kestu::assets::AssetTable;

// Minified-script-like text: identifiers and punctuation drawn from a fixed
// vocabulary.
std::string token_text(std::mt19937& random, std::size_t size) {
  // Entries are repeated or dropped at no cost to correctness, since std::size(kTokens) bounds the
  // draw. The longest entry has 11 characters, which keeps the overshoot of the loop below within
  // the 16 spare bytes reserved.
  static const char* const kTokens[] = {
      "function", "return",  "const ", "let ",    "this.",    "=>",      "(",     ")",
      "{",        "}",       ";",      ",",       "=",        "===",     "!==",   "&&",
      "||",       "?",       ":",      "null",    "void 0",   "typeof ", "new ",  "Promise",
      "await ",   "async ",  ".then(", "[",       "]",        "0",       "1",     "\"",
      "if(",      "else ",   "for(",   "while(",  "switch(",  "case ",   "break", "throw ",
      "Object.",  "Array.",  "length", "push(",   "prototype", "call(",  "apply(", "catch(",
      "export ",  "import ", "default", "module", "window.",  "document.", "style", "class ",
      "extends ", "super(",  "get ",   "set ",    "static ",  "try{",    "finally", "in ",
      "of ",      "true",    "false",  "delete ", "instanceof ", "yield ", "+",     "-",
      "*",        "/",       "<",      ">",       "!",        "%",       "\n",    "  "};
  std::uniform_int_distribution<std::size_t> token(0, std::size(kTokens) - 1);
  std::uniform_int_distribution<int> letter(0, 51);
  // Used twice: a draw of 0, one round in four, starts an identifier, and the parity of a second
  // draw makes it two or three letters long.
  std::uniform_int_distribution<int> kind(0, 3);
  std::string out;
  out.reserve(size + 16);
  while (out.size() < size) {
    if (kind(random) == 0) {  // an identifier of two or three letters
      for (int i = 0, n = 2 + kind(random) % 2; i < n; ++i) {
        const int l = letter(random);
        // Maps 0..25 to a..z and 26..51 to A..Z, so 27 becomes 'B'.
        out += static_cast<char>(l < 26 ? 'a' + l : 'A' + l - 26);
      }
    } else {
      out += kTokens[token(random)];
    }
  }
  // The last piece may run past size, so the tail is cut and callers get exactly the length they
  // asked for.
  out.resize(size);
  return out;
}

// Wasm-like bytes: frequent opcodes and small immediates, some wider constants.
std::string opcode_bytes(std::mt19937& random, std::size_t size) {
  // With p = 0.08 the mean is 11.5, so low values dominate. That skew is what gives a compressor
  // something to work with; uniform bytes would not shrink.
  std::geometric_distribution<int> opcode(0.08);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> wide(0, 9);
  std::string out;
  out.reserve(size);
  while (out.size() < size) {
    // The modulo keeps the long tail of the distribution in range: the byte lands in 0x20..0xBF,
    // crowded near 0x20.
    out += static_cast<char>(0x20 + opcode(random) % 0xA0);
    // One round in ten adds three uniform bytes, the others a single byte below 64, again mostly
    // small.
    if (wide(random) == 0) {
      for (int i = 0; i < 3; ++i) out += static_cast<char>(byte(random));
    } else {
      out += static_cast<char>(opcode(random) % 64);
    }
  }
  out.resize(size);
  return out;
}

// Real bundles repeat themselves: pieces drawn from a pool of fragments, each
// followed by a few fresh bytes, compress about as well (a quarter or so).
template <typename Make>
std::string repetitive(std::mt19937& random, std::size_t size, Make make) {
  std::vector<std::string> pool;
  std::uniform_int_distribution<std::size_t> length(40, 160);
  // Fragments average 100 bytes, so the pool holds about 300 KB. A 2.6 MB script takes about
  // 2,600,000 / 116 = 22,400 draws, which uses each fragment seven times or so. Each call builds a
  // pool of its own, so two files share no fragments by design.
  for (int i = 0; i < 3000; ++i) pool.push_back(make(random, length(random)));
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::string out;
  // The last round adds at most 160 + 16 = 176 bytes beyond size, so 200 spare bytes avoid a
  // reallocation.
  out.reserve(size + 200);
  while (out.size() < size) {
    out += pool[pick(random)];
    out += make(random, 16);
  }
  out.resize(size);
  return out;
}

std::string script_text(std::mt19937& random, std::size_t size) {
  return repetitive(random, size, token_text);
}

std::string wasm_bytes(std::mt19937& random, std::size_t size) {
  // The module header is the magic "\0asm" and version 1. Its length is given because the literal
  // starts with a zero byte and would otherwise read as empty. The body is 8 bytes shorter to make
  // up for it, so size must be at least 8 or the subtraction wraps.
  std::string out = std::string("\0asm\1\0\0\0", 8) + repetitive(random, size - 8, opcode_bytes);
  return out;
}

// Creates the parent directories first, since ofstream makes none. The stream is a temporary, so
// the file is closed by the end of the statement.
void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

fs::path make_client_folder() {
  // The process id keeps two runs at the same time from writing into, or removing, each other's
  // folder.
  const fs::path root = fs::temp_directory_path() / ("kestu-bench-client-" + std::to_string(getpid()));
  // One generator runs through all the files, so their order matters: a file added or resized here
  // changes the bytes of those generated after it. The standard fixes the engine's output but not
  // that of the distributions, so another standard library may give other contents.
  std::mt19937 random(11);
  write_file(root / "index.html",
             "<!doctype html><html><head><meta charset=\"utf-8\"><title>Kestu</title>"
             "<link rel=\"stylesheet\" href=\"/assets/index.css\">"
             "<script type=\"module\" crossorigin src=\"/assets/index.js\"></script>"
             "</head><body><div id=\"app\"></div></body></html>");
  write_file(root / "assets/index.js", script_text(random, 2'600'000));
  write_file(root / "assets/client_bg.wasm", wasm_bytes(random, 7'800'000));
  write_file(root / "assets/index.css", script_text(random, 180'000));
  for (int i = 0; i < 24; ++i)
    write_file(root / ("assets/chunk-" + std::to_string(i) + ".js"), script_text(random, 60'000));
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 8; ++i) {  // images: stored about as large as they are
    std::string png(40'000, '\0');
    for (auto& c : png) c = static_cast<char>(byte(random));
    write_file(root / ("assets/image-" + std::to_string(i) + ".png"), png);
  }
  for (int i = 0; i < 4; ++i)
    write_file(root / ("assets/locale-" + std::to_string(i) + ".json"), script_text(random, 45'000));
  return root;
}

// The records point into the streams owned by folder, so folder must stay in place and unchanged
// for as long as the records are used.
struct ClientTable {
  kestu::pack_assets::PackedFolder folder;
  std::vector<AssetRecord> records;
  AssetData data;
  std::size_t served_bytes = 0;
  std::size_t stored_bytes = 0;
};

const ClientTable& client_table() {
  // Built on the first call and shared by both benchmarks, which therefore read the same streams.
  // It is never deleted, so its pointers hold until the process ends.
  static const ClientTable* table = [] {
    auto* t = new ClientTable;
    const fs::path root = make_client_folder();
    auto packed = kestu::pack_assets::pack_folder(root);
    // Removed before the result is checked, so a failed packing leaves no folder behind either.
    fs::remove_all(root);
    if (!packed) {
      std::fprintf(stderr, "packing failed: %s\n", packed.error().c_str());
      std::exit(1);
    }
    // The move comes before the loop because the records take addresses from t->folder, the final
    // owner.
    t->folder = std::move(*packed);
    for (const auto& entry : t->folder.entries) {
      t->records.push_back({entry.key, entry.stream.data(), entry.stream.size()});
      t->served_bytes += entry.original_size;
      t->stored_bytes += entry.stream.size();
    }
    // Assigned after the loop, when records has its final length and address.
    t->data.entries = t->records;
    return t;
  }();
  return *table;
}

void report(benchmark::State& state, const ClientTable& client) {
  // Throughput counts decoded bytes, not stored ones, so both benchmarks are measured on the same
  // scale.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * client.served_bytes));
  state.counters["files"] = static_cast<double>(client.records.size());
  state.counters["served_MB"] = static_cast<double>(client.served_bytes) / 1e6;
  state.counters["stored_MB"] = static_cast<double>(client.stored_bytes) / 1e6;
}

void BM_ReadAssetClientSized(benchmark::State& state) {
  // Fetched ahead of the timed loop, so generating and packing the folder are not part of the
  // measurement.
  const ClientTable& client = client_table();
  const AssetTable table(client.data);
  for (auto _ : state) {
    for (const auto& record : client.records) {
      // The result dies at the end of each round, so releasing its memory is timed too, as it is
      // for the vector in the one-shot benchmark.
      auto bytes = table.read_asset(record.key);
      benchmark::DoNotOptimize(bytes);
    }
  }
  report(state, client);
}
BENCHMARK(BM_ReadAssetClientSized)->Unit(benchmark::kMillisecond);

void BM_OneShotBrotliClientSized(benchmark::State& state) {
  const ClientTable& client = client_table();
  for (auto _ : state) {
    for (const auto& entry : client.folder.entries) {
      // The vector clears its memory before brotli writes to it, and that cost is part of this
      // figure.
      std::vector<std::uint8_t> out(entry.original_size);
      // Brotli reads the buffer's capacity from size and writes the decoded length back, so it is
      // set anew for each file.
      std::size_t size = out.size();
      const auto result =
          BrotliDecoderDecompress(entry.stream.size(), entry.stream.data(), &size, out.data());
      benchmark::DoNotOptimize(result);
      benchmark::DoNotOptimize(out.data());
    }
  }
  report(state, client);
}
BENCHMARK(BM_OneShotBrotliClientSized)->Unit(benchmark::kMillisecond);

}  // namespace
