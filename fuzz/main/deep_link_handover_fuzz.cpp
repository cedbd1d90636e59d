// Hands arbitrary bytes to the running host as a later launch's arguments
// (split at NUL bytes, the program's path first), as single instance does:
// the deep-link facility picks the links out, sends them on its event, and the
// host's intake queues them. The host stays up, and the queue holds at most
// MAX_DEEP_LINKS distinct accepted links.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_host.h"

namespace {

using namespace kestu;
using kestu::fuzzing::die;
using kestu::fuzzing::FuzzHost;

std::vector<std::string> launch_args(std::string_view input) {
  std::vector<std::string> args = {"/usr/bin/kestu"};
  for (std::size_t at = 0; at <= input.size();) {
    const std::size_t end = std::min(input.find('\0', at), input.size());
    args.emplace_back(input.substr(at, end - at));
    at = end + 1;
  }
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzHost host;
  const auto args = launch_args(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto expected = shell::deep_link::DeepLinkFacility::links_among(args, host.deep_link().schemes());
  auto app = host.app();
  host.deep_link().handle_args(app, args);
  host.backend().run_pending();

  const auto queued = host::take_deep_links(host.deep_links());
  if (queued.size() > host::MAX_DEEP_LINKS) die("the queue holds too many links");
  if (std::set<std::string>(queued.begin(), queued.end()).size() != queued.size())
    die("a link queued twice");
  for (const auto& link : queued) {
    if (!host::is_accepted_deep_link(link)) die("queued a link that is not accepted: " + link);
  }
  // A launch with an accepted link queues at least one.
  bool any_accepted = false;
  for (const auto& link : expected) {
    auto parsed = url::parse(link);
    any_accepted = any_accepted || (parsed.ok() && host::is_accepted_deep_link(parsed->href()));
  }
  if (any_accepted && queued.empty()) die("an accepted link was lost");
  host.main_window().clear_records();
  return 0;
}
