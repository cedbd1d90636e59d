// URLs per second over a mix like the host sees: web links with paths and
// queries, IRC-ish host names, deep links, IP literals, file: URLs and
// relative references resolved against a base.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "url/url.h"

namespace {

struct Input {
  std::string text;
  bool relative;
};

// The fixed seed makes the mix repeatable from run to run, so timings can be compared.
std::vector<Input> make_inputs(size_t count) {
  std::mt19937 rng(20240601);
  auto pick = [&rng](const std::vector<std::string>& options) {
    return options[rng() % options.size()];
  };
  // Both bounds are included: word(3, 10) takes 3 + rng() % 8, which is 3 to 10 characters. The
  // modulus 36 leaves out the array's closing NUL.
  auto word = [&rng](size_t min, size_t max) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s(min + rng() % (max - min + 1), 'a');
    for (char& c : s) c = kChars[rng() % 36];
    return s;
  };
  const std::vector<std::string> hosts = {"example.com",       "www.kestu.net",   "irc.libera.chat",
                                          "chat.freenode.net", "CDN.Example.ORG", "api.github.com",
                                          "münchen.de",        "xn--r8jz45g.jp"};
  std::vector<Input> inputs;
  inputs.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::string s;
    bool relative = false;
    // Ten equally likely values set the weights: about 30% https links, 10% for each of cases 3 to
    // 7, and 20% relative references, since 8 and 9 both fall to the default.
    switch (rng() % 10) {
      case 0:
      case 1:
      case 2:  // https with path and query
        s = "https://" + pick(hosts) + "/" + word(3, 10) + "/" + word(2, 12) + "?" + word(1, 5) +
            "=" + word(1, 12) + "&page=" + std::to_string(rng() % 100);
        if (rng() % 3 == 0) s += "#" + word(2, 8);
        break;
      case 3:  // IRC-ish hosts with ports
        // Ports run from 6660 to 6699.
        s = "ircs://irc." + word(4, 10) + ".net:" + std::to_string(6660 + rng() % 40) + "/#" +
            word(3, 12);
        break;
      case 4:  // deep links
        s = rng() % 2 ? "kestuapp://invite/" + word(6, 10) : "https://kestu.net/c/" + word(6, 10);
        break;
      case 5:  // IP literals
        // The last IPv6 group is written in decimal but read as hex. It has at most four digits,
        // so it is always a valid group.
        s = rng() % 2 ? "http://192.168." + std::to_string(rng() % 256) + "." +
                            std::to_string(rng() % 256) + ":8080/status"
                      : "http://[2001:db8::" + std::to_string(rng() % 9999) + "]/" + word(1, 6);
        break;
      case 6:  // file:
        s = rng() % 2 ? "file:///home/" + word(3, 8) + "/" + word(3, 10) + ".txt"
                      : "file:///C:/Users/" + word(3, 8) + "/Desktop/" + word(3, 8) + ".png";
        break;
      case 7:  // dot segments and encoding work
        // The URL Standard treats %2e%2E as "..", so "/a/./b/../foo x/%2e%2E/bar" comes down to
        // "/a/bar". The space in the query stays and has to be percent-encoded.
        s = "http://" + pick(hosts) + "/a/./b/../" + word(2, 6) + " x/%2e%2E/" + word(2, 6) +
            "?q=" + word(2, 6) + " y";
        break;
      default:  // relative references
        // Against the base in BM_ParseMix, "../ab/cd" gives "/channels/ab/cd", while a leading "?"
        // or "#" keeps the base's path and replaces only what follows it.
        s = pick({"../", "./", "/", "", "?", "#"}) + word(2, 10) + "/" + word(2, 10);
        relative = true;
        break;
    }
    inputs.push_back({std::move(s), relative});
  }
  return inputs;
}

void BM_ParseMix(benchmark::State& state) {
  const auto inputs = make_inputs(static_cast<size_t>(state.range(0)));
  // Parsed once, outside the timing. Only inputs marked relative get it; the others are parsed
  // with no base.
  const auto base = kestu::url::parse("https://app.kestu.net/channels/general/index.html?x=1");
  // Counts the input text, not the length of the parsed URLs.
  size_t bytes = 0;
  for (const auto& in : inputs) bytes += in.text.size();
  for (auto _ : state) {
    for (const auto& in : inputs) {
      auto url = kestu::url::parse(in.text, in.relative ? &*base : nullptr);
      benchmark::DoNotOptimize(url);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * inputs.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
// One iteration parses all 4000 inputs, so the time per iteration is for the whole mix and the
// item rate is per URL.
BENCHMARK(BM_ParseMix)->Arg(4000);

// The deep-link intake's case alone.
void BM_ParseDeepLink(benchmark::State& state) {
  for (auto _ : state) {
    auto url = kestu::url::parse("kestuapp://invite/AbC123xyz");
    benchmark::DoNotOptimize(url);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ParseDeepLink);

}  // namespace
