// Runs a file in the format of web-platform-tests' urltestdata.json: an array
// whose strings are comments and whose objects are cases, either
// {input, base, failure: true} or {input, base, href, protocol, ...}.
// KESTU_URL_TESTDATA in the environment points it at another file of that
// format (the public corpus, say); by default it reads our own fixture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "url/url.h"

namespace kestu::url {
namespace {

std::string corpus_path() {
  const char* env = std::getenv("KESTU_URL_TESTDATA");
  return env != nullptr && *env != '\0' ? env : KESTU_URL_TESTDATA;
}

std::string getter(const Url& u, const std::string& name) {
  if (name == "href") return u.href();
  if (name == "protocol") return std::string(u.protocol());
  if (name == "username") return std::string(u.username());
  if (name == "password") return std::string(u.password());
  if (name == "host") return std::string(u.host());
  if (name == "hostname") return std::string(u.hostname());
  if (name == "port") return u.port();
  if (name == "pathname") return std::string(u.pathname());
  if (name == "search") return std::string(u.search());
  if (name == "hash") return std::string(u.hash());
  if (name == "origin") return u.origin();
  return "<unknown getter " + name + ">";
}

TEST(UrlCorpus, EveryCaseOfTheDataFile) {
  std::ifstream file(corpus_path());
  ASSERT_TRUE(file) << "cannot open " << corpus_path();
  const auto cases = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
  ASSERT_TRUE(cases.is_array()) << corpus_path() << " is not a JSON array";

  int run = 0, failed = 0;
  for (const auto& c : cases) {
    if (!c.is_object()) continue;  // comments
    ++run;
    const std::string input = c.value("input", "");
    std::optional<Url> base;
    if (c.contains("base") && c["base"].is_string()) {
      auto b = parse(c["base"].get<std::string>());
      if (!b) {
        ADD_FAILURE() << "base does not parse: <" << c["base"].get<std::string>() << ">";
        ++failed;
        continue;
      }
      base = std::move(b).value();
    }
    const std::string where = "<" + input + ">" +
                              (c.contains("base") && c["base"].is_string()
                                   ? " against <" + c["base"].get<std::string>() + ">"
                                   : std::string());
    auto u = parse(input, base ? &*base : nullptr);
    if (c.value("failure", false)) {
      if (u.ok()) {
        ADD_FAILURE() << where << " should fail, gave " << u->href();
        ++failed;
      }
      continue;
    }
    if (!u.ok()) {
      ADD_FAILURE() << where << " failed: " << u.error();
      ++failed;
      continue;
    }
    for (const char* name : {"href", "protocol", "username", "password", "host", "hostname", "port",
                             "pathname", "search", "hash", "origin"}) {
      if (!c.contains(name) || !c[name].is_string()) continue;
      const std::string expected = c[name].get<std::string>();
      const std::string actual = getter(*u, name);
      if (actual != expected) {
        ADD_FAILURE() << where << " " << name << ": expected \"" << expected << "\", got \""
                      << actual << "\"";
        ++failed;
        break;
      }
    }
  }
  EXPECT_GT(run, 0);
  std::cout << "[ corpus   ] " << corpus_path() << ": " << run - failed << " of " << run
            << " cases pass\n";
}

}  // namespace
}  // namespace kestu::url
