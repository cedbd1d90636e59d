/*
 * Fills each endpoint's template in turn, requires https of the result, downloads the JSON over a
 * bounded request and hands it to the release parser. The first success ends the search, while a
 * failure only leaves its message for the case that no later endpoint succeeds.
 */
#include "shell/facilities/updater/release_check.h"

#include <string_view>

#include "shell/facilities/updater/settings.h"

namespace kestu::shell::updater {
namespace {

constexpr long kNoContent = 204;

Result<std::optional<Release>> ask(const std::string& endpoint, const EndpointValues& values,
                                   const HttpsClientOptions& client) {
  HttpsRequest request;
  request.url = fill_placeholders(endpoint, values);
  KESTU_TRY_VOID(require_https("the update endpoint", request.url));
  request.headers = {"Accept: application/json"};
  request.total_timeout = std::chrono::seconds(30);
  request.max_body = kMaxReleaseDocument;

  auto response = KESTU_TRY(https_get(request, client));
  // Tested before the success range, because 204 lies inside 200 to 299 and its missing body would
  // otherwise go to the parser and fail.
  if (response.status == kNoContent) return std::optional<Release>();
  if (response.status < 200 || response.status >= 300)
    return fail("the update server answered with status " + std::to_string(response.status));
  std::string_view body(reinterpret_cast<const char*>(response.body.data()), response.body.size());
  return std::optional<Release>(KESTU_TRY(parse_release(body, platform_key(values))));
}

}  // namespace

Result<std::optional<Release>> fetch_release(const std::vector<std::string>& endpoints,
                                             const EndpointValues& values,
                                             const HttpsClientOptions& client) {
  std::string last_error = "no update endpoint is configured";
  for (const auto& endpoint : endpoints) {
    auto answer = ask(endpoint, values, client);
    // An empty optional counts as success too, so a 204 from the first endpoint keeps the second
    // from being asked.
    if (answer) return answer;
    last_error = answer.error();
  }
  return fail("update check failed: " + last_error);
}

}  // namespace kestu::shell::updater
