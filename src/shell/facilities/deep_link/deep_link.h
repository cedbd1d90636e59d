// Links of the application's own URL schemes ("kestuapp:..."): the ones the
// process was started with, and the ones a later launch hands over, which it
// delivers on the application-wide event "deep-link://new-url".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/facility.h"
#include "url/url.h"

namespace kestu::shell::deep_link {

inline constexpr std::string_view kFacilityName = "deep-link";
inline constexpr std::string_view kNewUrlEvent = "deep-link://new-url";

class DeepLinkFacility final : public Facility {
 public:
  std::string_view name() const override { return kFacilityName; }
  // Reads the schemes from settings ({"desktop":{"schemes":[...]}}) and keeps
  // the links among the process's arguments.
  Status initialize(App& app, const Json& settings) override;
  // "get_current".
  bool handle_command(App& app, std::string_view command, Invoke& call) override;

  // A launch's argument list (its program path first): the links of the
  // registered schemes among them are sent, as the URL parser writes them, in
  // one JSON array of strings on kNewUrlEvent. Nothing is sent when there is
  // none.
  void handle_args(App& app, const std::vector<std::string>& args);

  // The links the process was started with, in order; empty when none.
  const std::vector<std::string>& current_links() const { return current_; }
  // The same links as parsed URLs, in order.
  std::vector<url::Url> current_urls() const;
  const std::vector<std::string>& schemes() const { return schemes_; }

  // The arguments after the program's path that are links of one of schemes
  // and parse as absolute URLs. An argument that only looks like a link is
  // left out, so it cannot spoil the delivery of the launch's other links.
  static std::vector<std::string> links_among(const std::vector<std::string>& args,
                                              const std::vector<std::string>& schemes);

 private:
  std::vector<std::string> schemes_;
  std::vector<std::string> current_;
};

}  // namespace kestu::shell::deep_link
