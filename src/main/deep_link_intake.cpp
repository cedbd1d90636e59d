#include "main/deep_link_intake.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "kestu/deployment.h"
#include "main/main_window.h"
#include "shell/app_state.h"
#include "shell/facilities/deep_link/deep_link.h"
#include "shell/json_io.h"

namespace kestu::host {
namespace {

constexpr std::string_view kAppSchemePrefix = "kestuapp://";
constexpr std::string_view kInvitePath = "/c/";
constexpr std::string_view kDeepLinkEvent = "deep-link";

const std::string& invite_prefix() {
  static const std::string prefix = public_web_origin() + std::string(kInvitePath);
  return prefix;
}

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The links of a payload, or nothing when any part of it is not as expected.
std::optional<std::vector<url::Url>> links_of_payload(const std::string& payload) {
  // Strict JSON: no comments, nothing but white space after the value. A NUL
  // byte is never valid JSON, yet the reader would take it for the end.
  if (payload.find('\0') != std::string::npos) return std::nullopt;
  auto read = shell::read_json(payload);
  if (!read || !read->is_array()) return std::nullopt;
  const shell::Json& json = *read;
  std::vector<url::Url> links;
  links.reserve(json.size());
  for (const auto& element : json) {
    if (!element.is_string()) return std::nullopt;
    auto parsed = url::parse(element.get_ref<const std::string&>());
    if (!parsed.ok()) return std::nullopt;
    links.push_back(std::move(parsed).value());
  }
  return links;
}

}  // namespace

const std::string& public_web_origin() {
  static const std::string origin = std::string("https://") + deployment::kPublicWebHost;
  return origin;
}

bool is_accepted_deep_link(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), ascii_lower);
  return lower.starts_with(kAppSchemePrefix) || lower.starts_with(invite_prefix());
}

void queue_deep_links(const shell::App& app, const std::vector<url::Url>& links) {
  auto* queue = app.state<DeepLinks>();
  if (!queue) return;
  bool appended = false;
  {
    std::lock_guard lock(queue->mutex);
    for (const auto& link : links) {
      const std::string& text = link.href();
      if (!is_accepted_deep_link(text)) continue;
      if (std::find(queue->links.begin(), queue->links.end(), text) != queue->links.end()) continue;
      // A full queue keeps the older links until the page takes them.
      if (queue->links.size() >= MAX_DEEP_LINKS) continue;
      queue->links.push_back(text);
      appended = true;
    }
  }
  // Neither runs under the lock.
  if (!appended) return;
  show_main_window(app);
  (void)app.emit_to(kMainWindowLabel, kDeepLinkEvent, shell::Json(nullptr));
}

void on_new_deep_links(const shell::App& app, const std::string& payload) {
  if (auto links = links_of_payload(payload)) queue_deep_links(app, *links);
}

std::vector<std::string> take_deep_links(DeepLinks& links) {
  std::vector<std::string> taken;
  std::lock_guard lock(links.mutex);
  taken.swap(links.links);
  return taken;
}

Answer run_take_deep_links(BodyCall& call) {
  if (!call.deep_links) return shell::Json::array();
  return shell::Json(take_deep_links(*call.deep_links));
}

void listen_for_new_deep_links(const shell::App& app) {
  // The shell keeps the handler for the process: a weak handle, so the
  // application does not keep itself alive through it.
  std::weak_ptr<shell::AppState> weak = app.inner().shared_from_this();
  app.listen(std::string(shell::deep_link::kNewUrlEvent), [weak](const std::string& payload) {
    if (auto state = weak.lock()) on_new_deep_links(shell::App(std::move(state)), payload);
  });
}

void queue_start_up_deep_links(const shell::App& app) {
  auto* facility = app.facility(shell::deep_link::kFacilityName);
  auto* deep_link = dynamic_cast<shell::deep_link::DeepLinkFacility*>(facility);
  if (!deep_link) return;
  auto links = deep_link->current_urls();
  if (!links.empty()) queue_deep_links(app, links);
}

}  // namespace kestu::host
