// What a page asks for, checked before anything reaches the server: the
// options of one notice, and the ids of notices to close.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/facilities/notification/notifier.h"
#include "shell/json.h"

namespace kestu::shell::notification {

// The options of a notify or show payload: its "options" object when it has
// one, else the payload itself.
const Json& options_of(const Json& payload);

// title, body and icon from options (an object); other keys are ignored.
// title and body must be texts when given. icon is kept only when it names a
// theme icon: an address or path means nothing to the server, and the page
// never makes the server read files. command_key names the call in errors.
Result<Notice> notice_from_options(const Json& options, std::string_view command_key);

// The ids of the payload's "notifications" list, each a number or an object
// with a number "id"; nullopt when the payload has no list (meaning all).
Result<std::optional<std::vector<NoticeId>>> ids_from_payload(const Json& payload,
                                                              std::string_view command_key);

}  // namespace kestu::shell::notification
