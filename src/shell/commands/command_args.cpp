/*
 * Reads typed arguments out of a call's payload, turns results into replies, and runs rows of the
 * command tables. The readers build on argument() and share one contract: an empty result means
 * the call has already been rejected, so the caller must return without answering again. The
 * answer functions take the opposite end and resolve or reject from a finished result. The two run
 * functions look a command up by name and report whether the table had it, not whether it
 * succeeded.
 */
#include "shell/commands/command_args.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace kestu::shell::commands {

void answer(const Invoke& call, const Status& status) {
  if (status) {
    call.reply.resolve(nullptr);
  } else {
    call.reply.reject(status.error());
  }
}

void reject_args(const Invoke& call, std::string_view key, std::string_view reason) {
  call.reply.reject("invalid args `" + std::string(key) + "` for command `" + call.name +
                    "`: " + std::string(reason));
}

// The pointer leads into call.payload, so it is good only while that payload stays as it is. A
// member that holds null still gives a pointer; only an absent key or a payload that is no object
// gives nullptr, which most readers report as "missing".
const Json* argument(const Invoke& call, std::string_view key) {
  const Json* payload = std::get_if<Json>(&call.payload);
  if (!payload || !payload->is_object()) return nullptr;
  auto it = payload->find(key);
  return it == payload->end() ? nullptr : &*it;
}

std::optional<int> int_argument(const Invoke& call, std::string_view key) {
  const Json* v = argument(call, key);
  // The test goes by how the number is stored: 3.0 is a float and is refused here, though
  // coordinate_argument takes it.
  if (!v || !v->is_number_integer()) {
    reject_args(call, key, v ? "expected an integer" : "missing");
    return std::nullopt;
  }
  // Unsigned values are compared as unsigned. Read as signed, 18446744073709551615 would become -1
  // and pass as an ordinary int.
  bool in_range = v->is_number_unsigned()
                      ? v->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max())
                      : v->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                            v->get<std::int64_t>() <= std::numeric_limits<int>::max();
  if (!in_range) {
    reject_args(call, key, "integer out of range");
    return std::nullopt;
  }
  return static_cast<int>(v->get<std::int64_t>());
}

std::optional<int> coordinate_argument(const Invoke& call, std::string_view key) {
  const Json* v = argument(call, key);
  if (v && v->is_number_float()) {
    // Rounding goes down, not toward zero: -0.5 becomes -1, where a bare cast would give 0.
    const double d = std::floor(v->get<double>());
    // The test is negated so that NaN, which fails every comparison, is refused too. It must come
    // before the cast, since casting a double outside int's range is undefined.
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max())) {
      reject_args(call, key, "number out of range");
      return std::nullopt;
    }
    return static_cast<int>(d);
  }
  // Wrong kinds are refused here because int_argument would ask for an integer. Absent values and
  // stored integers go on to it for the "missing" text and the range check.
  if (v && !v->is_number()) {
    reject_args(call, key, "expected a number");
    return std::nullopt;
  }
  return int_argument(call, key);
}

std::optional<std::string> string_argument(const Invoke& call, std::string_view key) {
  const Json* v = argument(call, key);
  if (!v || !v->is_string()) {
    reject_args(call, key, v ? "expected a string" : "missing");
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::optional<std::vector<std::string>> string_list_argument(const Invoke& call,
                                                             std::string_view key) {
  const Json* v = argument(call, key);
  if (!v || !v->is_array()) {
    reject_args(call, key, v ? "expected an array of strings" : "missing");
    return std::nullopt;
  }
  std::vector<std::string> out;
  out.reserve(v->size());
  // One item of the wrong kind refuses the whole list. An empty array is accepted and gives an
  // empty vector.
  for (const Json& item : *v) {
    if (!item.is_string()) {
      reject_args(call, key, "expected an array of strings");
      return std::nullopt;
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::optional<std::optional<std::string>> optional_string_argument(const Invoke& call,
                                                                   std::string_view key) {
  const Json* v = argument(call, key);
  // The inner optional is spelled out because returning std::nullopt would empty the outer one,
  // which callers take as a call already rejected.
  if (!v || v->is_null()) return std::optional<std::string>();
  if (!v->is_string()) {
    reject_args(call, key, "expected a string or null");
    return std::nullopt;
  }
  return std::optional<std::string>(v->get<std::string>());
}

std::optional<Bytes> bytes_argument(const Invoke& call, std::string_view key, std::size_t max_size,
                                    RawPayload raw) {
  // Returns std::nullopt so that a size check can reject and leave in one statement.
  const auto too_long = [&] {
    reject_args(call, key, "longer than " + std::to_string(max_size) + " bytes");
    return std::nullopt;
  };
  // A bytes payload has no members, so it is handled before the lookup by key; argument() would
  // find nothing and the page would be told "missing".
  if (const Bytes* whole = std::get_if<Bytes>(&call.payload)) {
    if (raw == RawPayload::Refused) {
      reject_args(call, key, "expected a value but the call used a bytes payload");
      return std::nullopt;
    }
    if (whole->size() > max_size) return too_long();
    return *whole;
  }
  const Json* v = argument(call, key);
  constexpr const char* kExpected = "expected an array of numbers from 0 to 255";
  if (!v || !v->is_array()) {
    reject_args(call, key, v ? kExpected : "missing");
    return std::nullopt;
  }
  // The length is checked before reserve, so an array over the limit is refused without memory
  // being set aside for it.
  if (v->size() > max_size) return too_long();
  Bytes out;
  out.reserve(v->size());
  for (const Json& item : *v) {
    // A number past the signed range reads as negative here, and is refused.
    if (!item.is_number_integer() || item.get<std::int64_t>() < 0 ||
        item.get<std::int64_t>() > 255) {
      reject_args(call, key, kExpected);
      return std::nullopt;
    }
    out.push_back(static_cast<std::uint8_t>(item.get<std::int64_t>()));
  }
  return out;
}

Json position_json(const Position& p) {
  return Json{{"x", p.x}, {"y", p.y}};
}

Json size_json(const Size& s) {
  return Json{{"width", s.width}, {"height", s.height}};
}

void answer_position(const Invoke& call, const Result<Position>& p) {
  if (p) {
    call.reply.resolve(position_json(*p));
  } else {
    call.reply.reject(p.error());
  }
}

void answer_size(const Invoke& call, const Result<Size>& s) {
  if (s) {
    call.reply.resolve(size_json(*s));
  } else {
    call.reply.reject(s.error());
  }
}

// Braced key and value pairs become JSON objects, the nested workArea included. A monitor without
// a name still has the "name" key, set to null.
Json monitor_json(const Monitor& m) {
  return Json{
      {"name", m.name ? Json(*m.name) : Json(nullptr)},
      {"size", size_json(m.size)},
      {"position", position_json(m.position)},
      {"scaleFactor", m.scale_factor},
      {"workArea",
       {{"position", position_json(m.work_area_position)}, {"size", size_json(m.work_area_size)}}}};
}

bool run_on_app(std::span<const CommandRow<App>> table, std::string_view command, App& app,
                Invoke& call) {
  const CommandRow<App>* row = find_command(table, command);
  if (!row) return false;
  row->run(app, call);
  return true;
}

bool run_on_window(std::span<const CommandRow<Window>> table, std::string_view command, App& app,
                   const std::string& label, std::string_view noun, Invoke& call) {
  const CommandRow<Window>* row = find_command(table, command);
  if (!row) return false;
  // The window is looked up only once the command is known, so an unknown command returns false
  // with the call unanswered, whatever the label.
  auto window = app.window(label);
  if (!window) {
    call.reply.reject(std::string(noun) + " " + label + " not found");
  } else {
    row->run(*window, call);
  }
  // True even when the window was not found: the call has been rejected, and false would say that
  // it is still unanswered.
  return true;
}

}  // namespace kestu::shell::commands
