#include "shell/facilities/deep_link/deep_link.h"

#include "shell/app.h"
#include "shell/json_io.h"

namespace kestu::shell::deep_link {
namespace {

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Scheme names compare without regard to ASCII case.
bool has_scheme(std::string_view text, std::string_view scheme) {
  // The size test guards the index: with scheme "kestuapp", "kestuapp:x" has its ':' at index 8
  // and passes, while "kestuapp" alone has no index 8.
  if (text.size() <= scheme.size() || text[scheme.size()] != ':') return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (ascii_lower(text[i]) != ascii_lower(scheme[i])) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> DeepLinkFacility::links_among(const std::vector<std::string>& args,
                                                       const std::vector<std::string>& schemes) {
  std::vector<std::string> links;
  for (std::size_t i = 1; i < args.size(); ++i) {
    for (const auto& scheme : schemes) {
      if (has_scheme(args[i], scheme) && url::parse(args[i]).ok()) {
        links.push_back(args[i]);
        // One match is enough; without the break, schemes listed twice or differing only in case
        // would repeat the link.
        break;
      }
    }
  }
  return links;
}

Status DeepLinkFacility::initialize(App& app, const Json& settings) {
  // Starting empty keeps a repeated call from adding the schemes twice.
  schemes_.clear();
  if (settings.is_object()) {
    auto desktop = settings.find("desktop");
    if (desktop != settings.end() && desktop->is_object()) {
      auto schemes = desktop->find("schemes");
      if (schemes != desktop->end() && schemes->is_array()) {
        for (const auto& scheme : *schemes) {
          if (scheme.is_string()) schemes_.push_back(scheme.get<std::string>());
        }
      }
    }
  }
  current_ = links_among(app.args(), schemes_);
  return {};
}

std::vector<url::Url> DeepLinkFacility::current_urls() const {
  std::vector<url::Url> urls;
  urls.reserve(current_.size());
  for (const auto& link : current_) {
    if (auto parsed = url::parse(link); parsed.ok()) urls.push_back(std::move(parsed).value());
  }
  return urls;
}

void DeepLinkFacility::handle_args(App& app, const std::vector<std::string>& args) {
  // A launch's arguments are bytes, not always UTF-8; the parser's
  // serialisation percent-encodes them, as the links given at start are
  // queued.
  Json links = Json::array();
  for (const auto& link : links_among(args, schemes_)) {
    if (auto parsed = url::parse(link); parsed.ok()) links.push_back(parsed->href());
  }
  if (links.empty()) return;
  if (auto payload = write_json(links)) app.trigger(kNewUrlEvent, *payload);
}

bool DeepLinkFacility::handle_command(App& /*app*/, std::string_view command, Invoke& call) {
  if (command != "get_current") return false;
  // No links answers null, not an empty array.
  if (current_.empty()) {
    call.reply.resolve(nullptr);
  } else {
    call.reply.resolve(Json(current_));
  }
  return true;
}

}  // namespace kestu::shell::deep_link
