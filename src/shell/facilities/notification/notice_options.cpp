/*
 * Turns the JSON of a page's call into a Notice or a list of ids, or into an error naming the
 * argument and the command. options_of finds the object that notice_from_options reads;
 * ids_from_payload serves the closing commands. No state is kept between calls.
 */
#include "shell/facilities/notification/notice_options.h"

#include <limits>

namespace kestu::shell::notification {
namespace {

Err invalid(std::string_view key, std::string_view command_key, std::string_view expected) {
  return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command_key) +
              "`: expected " + std::string(expected));
}

// A freedesktop icon name: letters, digits, '-', '_' and '.', never a path.
bool is_icon_name(std::string_view text) {
  // The character set has no '/' or ':', so "dialog-information" passes while "/tmp/a.png" fails
  // on its first character. Refusing a leading '.' also rules out "." and "..".
  if (text.empty() || text.size() > 255 || text.front() == '.') return false;
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// The text under key, empty when absent or null; an error for any other type.
Result<std::string> optional_text(const Json& options, const char* key,
                                  std::string_view command_key) {
  auto it = options.find(key);
  if (it == options.end() || it->is_null()) return std::string();
  if (!it->is_string()) return invalid(key, command_key, "a text");
  return it->get<std::string>();
}

// Takes 7 or {"id": 7}. Ids run from 1 to 4294967295; the range is checked before the cast, so
// 4294967296 is refused instead of wrapping to 0.
std::optional<NoticeId> as_id(const Json& value) {
  const Json* number = &value;
  if (value.is_object()) {
    auto it = value.find("id");
    if (it == value.end()) return std::nullopt;
    number = &*it;
  }
  if (number->is_number_unsigned()) {
    auto id = number->get<std::uint64_t>();
    if (id > 0 && id <= std::numeric_limits<NoticeId>::max()) return static_cast<NoticeId>(id);
  } else if (number->is_number_integer()) {
    auto id = number->get<std::int64_t>();
    if (id > 0 && id <= std::numeric_limits<NoticeId>::max()) return static_cast<NoticeId>(id);
  }
  return std::nullopt;
}

}  // namespace

// The result refers into payload, so payload must outlive it.
const Json& options_of(const Json& payload) {
  if (payload.is_object()) {
    auto it = payload.find("options");
    if (it != payload.end() && it->is_object()) return *it;
  }
  return payload;
}

Result<Notice> notice_from_options(const Json& options, std::string_view command_key) {
  if (!options.is_object()) return invalid("options", command_key, "an object");
  Notice notice;
  notice.title = KESTU_TRY(optional_text(options, "title", command_key));
  notice.body = KESTU_TRY(optional_text(options, "body", command_key));
  std::string icon = KESTU_TRY(optional_text(options, "icon", command_key));
  // An unfit icon text is dropped without an error, leaving icon_name empty; an icon that isn't a
  // text has already failed above.
  if (is_icon_name(icon)) notice.icon_name = std::move(icon);
  return notice;
}

Result<std::optional<std::vector<NoticeId>>> ids_from_payload(const Json& payload,
                                                              std::string_view command_key) {
  using Ids = std::optional<std::vector<NoticeId>>;
  // No list and an empty list differ: {} gives nullopt, {"notifications": []} gives an empty
  // vector. The caller closes all notices for the first and none for the second.
  if (!payload.is_object()) return Ids();
  auto list = payload.find("notifications");
  if (list == payload.end() || list->is_null()) return Ids();
  if (!list->is_array()) return invalid("notifications", command_key, "a list of ids");
  std::vector<NoticeId> ids;
  for (const Json& entry : *list) {
    auto id = as_id(entry);
    // One bad entry refuses the whole list, so no part of it is acted on.
    if (!id) return invalid("notifications", command_key, "a list of ids");
    ids.push_back(*id);
  }
  return Ids(std::move(ids));
}

}  // namespace kestu::shell::notification
