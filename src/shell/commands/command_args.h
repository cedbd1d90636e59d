// Reading a shell command's arguments and answering it: the pieces every
// command group shares. A failed read has already rejected the call.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/app.h"
#include "shell/invoke.h"
#include "shell/window.h"

namespace kestu::shell::commands {

// Resolves with null on success, rejects with the error text otherwise.
void answer(const Invoke& call, const Status& status);

template <class T>
void answer_value(const Invoke& call, const Result<T>& result) {
  if (result) {
    call.reply.resolve(*result);
  } else {
    call.reply.reject(result.error());
  }
}

// "invalid args `KEY` for command `NAME`: REASON"
void reject_args(const Invoke& call, std::string_view key, std::string_view reason);

// The payload object's member key; nullptr when absent (or no object).
const Json* argument(const Invoke& call, std::string_view key);
std::optional<int> int_argument(const Invoke& call, std::string_view key);
// A screen coordinate: any JSON number, a fraction rounded down.
std::optional<int> coordinate_argument(const Invoke& call, std::string_view key);
std::optional<std::string> string_argument(const Invoke& call, std::string_view key);
std::optional<std::vector<std::string>> string_list_argument(const Invoke& call,
                                                             std::string_view key);
// Absent or null gives an empty optional inside; a wrong kind rejects.
std::optional<std::optional<std::string>> optional_string_argument(const Invoke& call,
                                                                   std::string_view key);

// What a bytes payload stands for where a command reads bytes.
enum class RawPayload { Refused, TakenWhole };
// Bytes: a JSON array of integers from 0 to 255 under key, at most max_size
// of them, or (TakenWhole) a bytes payload as a whole.
std::optional<Bytes> bytes_argument(const Invoke& call, std::string_view key, std::size_t max_size,
                                    RawPayload raw);

Json position_json(const Position& p);
Json size_json(const Size& s);
Json monitor_json(const Monitor& m);
// {x, y} or {width, height}, or the error text.
void answer_position(const Invoke& call, const Result<Position>& p);
void answer_size(const Invoke& call, const Result<Size>& s);

// One command of a group: its name as the page sends it and its body, which
// answers the call.
template <class Target>
struct CommandRow {
  std::string_view name;
  void (*run)(Target&, Invoke&);
};

template <class Target>
const CommandRow<Target>* find_command(std::span<const CommandRow<Target>> table,
                                       std::string_view command) {
  for (const auto& row : table)
    if (row.name == command) return &row;
  return nullptr;
}

// Runs the row of table named command; false when there is none.
bool run_on_app(std::span<const CommandRow<App>> table, std::string_view command, App& app,
                Invoke& call);

// Runs the row of table named command on the window labelled label
// ("window LABEL not found" when it is gone, with noun in front). False when
// the table has no such command.
bool run_on_window(std::span<const CommandRow<Window>> table, std::string_view command, App& app,
                   const std::string& label, std::string_view noun, Invoke& call);

}  // namespace kestu::shell::commands
