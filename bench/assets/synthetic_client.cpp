/*
 * Generates the contents of a fixed list of files, compresses each one and builds an asset table
 * over the results. Each row of the list gets its own seed and its own task, which fills a buffer
 * by the row's kind and then compresses it. The results are collected, sorted by key and only then
 * turned into records, because the records point into the compressed streams. The contents depend
 * on the row and its seed alone, not on the order in which tasks finish.
 */
#include "synthetic_client.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <random>
#include <stdexcept>
#include <string_view>

#include "compress.h"

namespace kestu::assets::bench {
namespace {

// Base64: the script that only exports a font as a data URL.
enum class Kind { Text, Style, Binary, Base64, Incompressible };

struct Shape {
  std::string_view key;
  std::size_t size;
  Kind kind;
};

// The real client's files and their sizes as served.
constexpr Shape kShapes[] = {
    {"/index.html", 1704, Kind::Text},
    {"/icon-128.png", 3114, Kind::Incompressible},
    {"/sw.js", 6896, Kind::Text},
    {"/assets/index-BAoJJoca.js", 2663704, Kind::Text},
    {"/assets/rolldown-runtime-DoHqwKmD.js", 964, Kind::Text},
    {"/assets/Apps-BgYgLYXy.js", 114, Kind::Text},
    {"/assets/AppsPage-Bg9m9-sX.js", 29092, Kind::Text},
    {"/assets/ChannelSettings-yr8UzX0M.js", 87728, Kind::Text},
    {"/assets/Community-e9pKoPHv.js", 25851, Kind::Text},
    {"/assets/CreateChannel-o_DEWFXu.js", 9130, Kind::Text},
    {"/assets/DeveloperHub-DO0CDZX1.js", 152365, Kind::Text},
    {"/assets/Discover-28N3thlo.js", 19215, Kind::Text},
    {"/assets/Help-B-kqAcCu.js", 6059, Kind::Text},
    {"/assets/Settings-BImnBaz0.js", 109372, Kind::Text},
    {"/assets/VincularRede-BhIm_Rff.js", 4186, Kind::Text},
    {"/assets/livekit-client.esm-CuNWup30.js", 613084, Kind::Text},
    {"/assets/livekit-client.e2ee.worker-PH-0rFpi.js", 99000, Kind::Text},
    {"/assets/matrix_sdk_crypto_wasm-D3Zy26oO.js", 227083, Kind::Text},
    {"/assets/matrix_sdk_crypto_wasm_bg-DiOjpNZc.wasm", 7790998, Kind::Binary},
    {"/assets/inter-latin-wght-normal-maL2DvRb.js", 64397, Kind::Base64},
    {"/assets/index-B30VL-bb.css", 268892, Kind::Style},
    {"/assets/AppsPage-C9zPCkC_.css", 5618, Kind::Style},
    {"/assets/DeveloperHub-BLZZIGbD.css", 18825, Kind::Style},
    {"/assets/Settings-ClgSmhUg.css", 10900, Kind::Style},
    {"/assets/inter-cyrillic-ext-wght-normal-BOeWTOD4.woff2", 25960, Kind::Incompressible},
    {"/assets/inter-cyrillic-wght-normal-DqGufNeO.woff2", 18748, Kind::Incompressible},
    {"/assets/inter-greek-ext-wght-normal-DlzME5K_.woff2", 11232, Kind::Incompressible},
    {"/assets/inter-greek-wght-normal-CkhJZR-_.woff2", 18996, Kind::Incompressible},
    {"/assets/inter-latin-ext-wght-normal-DO1Apj_S.woff2", 85068, Kind::Incompressible},
    {"/assets/inter-latin-wght-normal-Dx4kXJAl.woff2", 48256, Kind::Incompressible},
    {"/assets/inter-vietnamese-wght-normal-CBcvBZtf.woff2", 10252, Kind::Incompressible},
    {"/assets/space-grotesk-latin-500-normal-lFbtlQH6.woff2", 13312, Kind::Incompressible},
    {"/assets/space-grotesk-latin-700-normal-RjhwGPKo.woff2", 12840, Kind::Incompressible},
    {"/assets/space-grotesk-latin-ext-500-normal-DUe3BAxM.woff2", 12272, Kind::Incompressible},
    {"/assets/space-grotesk-latin-ext-700-normal-BQnZhY3m.woff2", 11992, Kind::Incompressible},
    {"/assets/space-grotesk-vietnamese-500-normal-BmEvtly_.woff2", 4324, Kind::Incompressible},
    {"/assets/space-grotesk-vietnamese-700-normal-DMty7AZE.woff2", 4204, Kind::Incompressible},
    {"/assets/space-grotesk-latin-500-normal-CNSSEhBt.woff", 16988, Kind::Incompressible},
    {"/assets/space-grotesk-latin-700-normal-CwsQ-cCU.woff", 16416, Kind::Incompressible},
    {"/assets/space-grotesk-latin-ext-500-normal-3dgZTiw9.woff", 16788, Kind::Incompressible},
    {"/assets/space-grotesk-latin-ext-700-normal-HVCqSBdx.woff", 16460, Kind::Incompressible},
    {"/assets/space-grotesk-vietnamese-500-normal-BTqKIpxg.woff", 5716, Kind::Incompressible},
    {"/assets/space-grotesk-vietnamese-700-normal-Duxec5Rn.woff", 5588, Kind::Incompressible},
};

// Source text and machine code repeat themselves at every scale: lines drawn
// from a pool (popular ones often), built of words from a vocabulary, with
// now and then a word of their own. The pool's size sets how well brotli
// does; these settings land near the real files' ratios (scripts about 4,
// style sheets about 6, the module about 4.8).
struct Recipe {
  // The file's size divided by this is the number of lines in the pool. A smaller value means more
  // distinct lines, so less repetition and a poorer ratio.
  std::size_t bytes_per_pool_line;
  // Chance, from 0 to 1, that a newly made word goes in front of a pool line and breaks up the
  // repetition.
  double fresh_word;
  // Words are then made of arbitrary bytes and separators of values below 16, instead of printable
  // characters.
  bool binary;
};

// A 268,892 byte style sheet gets 268,892 / 50 = 5,377 lines, while the 2,663,704 byte script gets
// 266,370. Only Text reaches the default, as the caller deals with Base64 and Incompressible
// before asking.
Recipe recipe_for(Kind kind) {
  switch (kind) {
    case Kind::Style:
      return {50, 0.3, false};
    case Kind::Binary:
      return {20, 0.5, true};
    default:
      return {10, 1.0, false};
  }
}

std::vector<std::uint8_t> made_up_contents(const Shape& shape, std::uint64_t seed) {
  // The generator is local, so tasks share no state and need no lock.
  std::mt19937_64 rng(seed);
  std::vector<std::uint8_t> out;
  out.reserve(shape.size + 256);
  constexpr std::string_view kBase64 =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (shape.kind == Kind::Incompressible || shape.kind == Kind::Base64) {
    while (out.size() < shape.size) {
      const auto byte = static_cast<std::uint8_t>(rng());
      // 256 is a multiple of 64, so each Base64 character is equally likely. Such text carries 6
      // bits per byte and can shrink by about a quarter; plain random bytes do not shrink.
      out.push_back(shape.kind == Kind::Base64 ? kBase64[byte % 64] : byte);
    }
    return out;
  }
  const Recipe recipe = recipe_for(shape.kind);
  std::uniform_real_distribution<double> unit(0, 1);
  // About Zipf's law with exponent 1: rank r with a probability near 1/r.
  auto popular = [&](std::size_t count) {
    // This is count to the power of a uniform draw. With 4000 words, a draw of 0.5 gives 63.2, so
    // rank 63 and index 62: about half of the draws fall on the first 62 words.
    const auto rank = static_cast<std::size_t>(std::exp(unit(rng) * std::log(double(count))));
    // Keeps rounding in exp and log from leaving 1..count, then turns the rank into an index.
    // count must be at least 1, or the subtraction wraps.
    return std::min(count, std::max<std::size_t>(rank, 1)) - 1;
  };
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_$";
  constexpr std::string_view kSeparators = " (){};.,=:\n+-[]\"";
  auto word = [&] {
    // Two to ten characters, all overwritten below.
    std::string w(2 + rng() % 9, ' ');
    for (auto& c : w)
      c = recipe.binary ? static_cast<char>(rng()) : kLetters[rng() % kLetters.size()];
    return w;
  };
  auto separator = [&] {
    return recipe.binary ? static_cast<char>(rng() % 16) : kSeparators[rng() % kSeparators.size()];
  };
  std::vector<std::string> vocabulary(4000);
  for (auto& w : vocabulary) w = word();
  // The floor of 16 serves tiny files: 114 bytes of text would otherwise get only 11 lines.
  std::vector<std::string> pool(std::max<std::size_t>(shape.size / recipe.bytes_per_pool_line, 16));
  for (auto& line : pool) {
    // Three to twelve words per line. The count is drawn once, in the initializer, and each word
    // is followed by a separator.
    for (std::size_t i = 3 + rng() % 10; i > 0; --i) {
      line += vocabulary[popular(vocabulary.size())];
      line.push_back(separator());
    }
  }
  while (out.size() < shape.size) {
    // With a chance of 1.0 this holds on each round, so each line of a script follows a word of
    // its own; a style sheet gets one before about three lines in ten.
    if (unit(rng) < recipe.fresh_word) {
      const std::string w = word();
      out.insert(out.end(), w.begin(), w.end());
    }
    const std::string& line = pool[popular(pool.size())];
    out.insert(out.end(), line.begin(), line.end());
  }
  // Cuts the last line short where needed, so the served size matches the table exactly.
  out.resize(shape.size);
  return out;
}

SyntheticFile make_file(const Shape& shape, std::uint64_t seed) {
  SyntheticFile file{std::string(shape.key), made_up_contents(shape, seed), {}};
  auto stream = pack_assets::brotli_compress(file.bytes, file.key);
  // Thrown inside a task, this is kept by its future and comes out of get() in make().
  if (!stream) throw std::runtime_error(stream.error());
  file.stream = std::move(*stream);
  return file;
}

}  // namespace

SyntheticClient SyntheticClient::make() {
  // One file per task: the module alone takes most of the time.
  std::vector<std::future<SyntheticFile>> pending;
  // Seeds follow the order of the table, so inserting a row changes the contents of the rows after
  // it.
  std::uint64_t seed = 1;
  for (const auto& shape : kShapes)
    pending.push_back(std::async(std::launch::async, make_file, shape, seed++));

  SyntheticClient client;
  // Waits in table order, whichever task ends first. If one throws, the remaining futures still
  // wait for their tasks as they are destroyed.
  for (auto& file : pending) client.files_.push_back(file.get());
  // Must come before the records are made, so that they follow the same order. std::string
  // compares characters as unsigned bytes.
  std::sort(client.files_.begin(), client.files_.end(),
            [](const SyntheticFile& a, const SyntheticFile& b) { return a.key < b.key; });
  for (const auto& file : client.files_) {
    client.records_.push_back(
        {file.key, file.stream.data(), file.stream.size(), file.bytes.size()});
  }
  client.data_ = AssetData{client.records_, {}, {}};
  // Copying is deleted, so the object is moved or built in place. Moving a vector keeps its
  // buffer, which is why the stream pointers in the records stay valid.
  return client;
}

// Adds up the sizes on each call; the total equals the sum of the sizes in kShapes.
std::size_t SyntheticClient::served_bytes() const {
  std::size_t total = 0;
  for (const auto& file : files_) total += file.bytes.size();
  return total;
}

std::size_t SyntheticClient::stored_bytes() const {
  std::size_t total = 0;
  for (const auto& file : files_) total += file.stream.size();
  return total;
}

}  // namespace kestu::assets::bench
