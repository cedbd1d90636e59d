// Reads arbitrary bytes as a host command call: the first line is a command
// name for the table's matcher, the rest the payload (a JSON value when it
// parses, else a bytes payload). Every row decodes the payload as the
// dispatcher does: its arguments in order, each of its declared type, or the
// rejection text for one of its keys; never a crash, never an exception.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "main/command_table.h"
#include "main/dispatcher.h"
#include "shell/json_text.h"

namespace {

using namespace kestu;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

void check_match(std::string_view name) {
  const auto& table = host::command_table();
  const auto id = host::match_command(name);
  if (id && table[static_cast<std::size_t>(*id)].name != name)
    die("matched a row of another name");
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == name && (!id || static_cast<std::size_t>(*id) != i))
      die("a row's own name does not match it");
  }
}

bool holds(const host::ArgValue& value, host::ArgType type) {
  switch (type) {
    case host::ArgType::Text:
      return std::holds_alternative<std::string>(value);
    case host::ArgType::Boolean:
      return std::holds_alternative<bool>(value);
    case host::ArgType::U16:
      return std::holds_alternative<std::uint16_t>(value);
    case host::ArgType::U32:
      return std::holds_alternative<std::uint32_t>(value);
    case host::ArgType::AllowedList:
      return std::holds_alternative<std::vector<irc::Permitido>>(value);
  }
  return false;
}

void check_row(const host::CommandRow& row, const shell::Invoke& call) {
  const auto args = host::decode_arguments(row, call);
  if (!args) {
    const std::string& text = args.error();
    for (const auto& spec : row.args) {
      const std::string head = "invalid args `" + std::string(spec.key) + "` for command `" +
                               std::string(row.name) + "`: ";
      if (text.starts_with(head) && text.size() > head.size()) return;
    }
    die("a rejection not naming a key of " + std::string(row.name) + ": " + text);
  }
  if (args->size() != row.args.size()) die("wrong number of arguments");
  const auto* payload = std::get_if<shell::Json>(&call.payload);
  for (std::size_t i = 0; i < row.args.size(); ++i) {
    const auto& spec = row.args[i];
    if (!holds((*args)[i], spec.type)) die("an argument of another type");
    // Text is the payload's own string, unchanged.
    if (spec.type == host::ArgType::Text &&
        std::get<std::string>((*args)[i]) != payload->at(std::string(spec.key)).get<std::string>())
      die("a text argument changed");
  }
}

// The member's own text reads back as the member the parsed value kept.
void check_member_texts(const shell::Json& payload, std::string_view text) {
  if (!payload.is_object()) return;
  for (const auto& row : host::command_table()) {
    for (const auto& spec : row.args) {
      const std::string key(spec.key);
      const auto member = shell::json_member_text(text, key);
      const auto found = payload.find(key);
      if (found == payload.end() ? member.has_value() : !member.has_value())
        die("the member text of `" + key + "` disagrees with the parsed value");
      if (member && shell::Json::parse(*member, nullptr, false) != *found)
        die("the member text of `" + key + "` is another value");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string_view name = input.substr(0, line_end);
  const std::string_view rest =
      line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
  check_match(name);

  shell::Invoke call;
  auto parsed = shell::Json::parse(rest, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    call.payload = shell::Bytes(rest.begin(), rest.end());
  } else {
    check_member_texts(parsed, rest);
    call.payload = std::move(parsed);
    call.payload_text = std::string(rest);
  }
  for (const auto& row : host::command_table()) check_row(row, call);
  // Without the payload's text the parsed value decides alone.
  call.payload_text.clear();
  for (const auto& row : host::command_table()) check_row(row, call);
  return 0;
}
