#include "shell/facilities/process/process.h"

#include <cstdint>
#include <limits>

#include "shell/app.h"
#include "shell/facilities/running_executable.h"

namespace kestu::shell::process {
namespace {

constexpr std::int64_t kLowestCode = std::numeric_limits<int>::min();
constexpr std::int64_t kHighestCode = std::numeric_limits<int>::max();

// The exit code of an "exit" call: {code} with a 32-bit integer, 0 when the
// code is missing or null.
Result<int> exit_code(const Invoke& call) {
  const Json* payload = std::get_if<Json>(&call.payload);
  if (payload == nullptr || !payload->is_object())
    return fail("invalid args for command `" + call.name + "`: expected an object");
  auto it = payload->find("code");
  if (it == payload->end() || it->is_null()) return 0;
  const auto not_a_code = [&call] {
    return fail("invalid args `code` for command `" + call.name + "`: expected a 32-bit integer");
  };
  if (it->is_number_unsigned()) {
    auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(kHighestCode)) return not_a_code();
    return static_cast<int>(value);
  }
  if (!it->is_number_integer()) return not_a_code();
  auto value = it->get<std::int64_t>();
  if (value < kLowestCode || value > kHighestCode) return not_a_code();
  return static_cast<int>(value);
}

}  // namespace

Status ProcessFacility::initialize(App& app, const Json& /*settings*/) {
  prepare_image_start();
  auto path = running_executable();
  if (!path) {
    // Not a reason to refuse the start: only a restart needs the path, and it
    // answers with this error.
    image_ = std::move(path).take_error();
    return {};
  }
  ProgramImage image{std::move(*path), app.args(), app.context().config.identity.identifier};
  if (image.args.empty()) image.args.push_back(image.path);
  image_ = std::move(image);
  return {};
}

bool ProcessFacility::handle_command(App& app, std::string_view command, Invoke& call) {
  if (command == "exit") {
    exit(app, call);
  } else if (command == "restart") {
    restart(call);
  } else {
    return false;
  }
  return true;
}

void ProcessFacility::exit(App& app, Invoke& call) {
  auto code = exit_code(call);
  if (!code) return call.reply.reject(code.error());
  // Answered first: the page may still hear it while the loop winds down.
  call.reply.resolve(nullptr);
  app.exit(*code);
}

void ProcessFacility::restart(Invoke& call) {
  // Whatever the page sent is ignored: the program and its arguments are the
  // process's own.
  if (!image_) return call.reply.reject(image_.error());
  Status replaced = replace_(*image_);
  if (replaced) {
    call.reply.resolve(nullptr);
  } else {
    call.reply.reject(replaced.error());
  }
}

}  // namespace kestu::shell::process
