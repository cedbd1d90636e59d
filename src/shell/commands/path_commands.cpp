// The "path" group: the well-known directories and path texts. Only
// resolve_directory and resolve read anything beyond their arguments (the
// user's directories, the working directory); nothing touches a file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "shell/commands/base_directory.h"
#include "shell/commands/command_args.h"
#include "shell/commands/groups.h"
#include "shell/commands/posix_path.h"

namespace kestu::shell::commands {
namespace {

std::optional<BaseDirectory> directory_argument(const Invoke& call) {
  const Json* v = argument(call, "directory");
  std::optional<BaseDirectory> directory;
  // Unsigned is tested first because is_number_integer is true for unsigned numbers as well.
  if (v && v->is_number_unsigned()) {
    // Large numbers stay large: none of them names a directory.
    const std::uint64_t n = v->get<std::uint64_t>();
    // -1 lies below the valid range, so the lookup refuses it. This keeps huge values out of the
    // signed cast; numbers from 24 to 1000 pass through and are refused by the lookup itself.
    directory = base_directory_numbered(n > 1000 ? -1 : static_cast<long long>(n));
  } else if (v && v->is_number_integer()) {
    directory = base_directory_numbered(v->get<std::int64_t>());
  } else if (v && v->is_string()) {
    directory = base_directory_named(v->get_ref<const std::string&>());
  }
  // Unknown names, numbers out of range and values of another kind, such as true or 1.5, share one
  // text; "missing" is kept for an absent key.
  if (!directory) {
    reject_args(
        call, "directory",
        v ? "unknown directory (a number from 1 to 23 or a name such as \"AppData\")" : "missing");
  }
  return directory;
}

void resolve_directory(App& app, Invoke& call) {
  auto directory = directory_argument(call);
  if (!directory) return;
  auto below = optional_string_argument(call, "path");
  // This tests the outer optional, which is empty only after a rejection. The inner one, tested
  // further down, tells whether a path was given.
  if (!below) return;
  auto path = base_directory_path(*directory, app.context().config.identity.identifier);
  if (!path) return call.reply.reject(path.error());
  // Without a path to add, the directory is answered as it is and does not pass through join,
  // which would normalize it.
  if (!*below || (*below)->empty()) return call.reply.resolve(*path);
  const std::string parts[] = {*path, **below};
  // join treats an absolute second part as a relative one and folds "..": below /home/u, "/etc"
  // gives /home/u/etc and "../x" gives /home/x.
  call.reply.resolve(posix_path::join(parts));
}

void resolve(App&, Invoke& call) {
  auto paths = string_list_argument(call, "paths");
  if (!paths) return;
  std::error_code error;
  // The overload with an error_code reports failure instead of throwing, for example when the
  // working directory has been removed. It is read before the paths are looked at, so a failure
  // rejects even absolute ones.
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  if (error) return call.reply.reject("no working directory: " + error.message());
  call.reply.resolve(posix_path::resolve(*paths, cwd.string()));
}

// The commands that take one path text and give a text or a boolean.
template <auto Fn>
void on_path(App&, Invoke& call) {
  // Fn is a template argument, so each instantiation is a plain function that fits a CommandRow.
  // The type Fn returns decides whether the page gets a text or a boolean.
  auto path = string_argument(call, "path");
  if (path) call.reply.resolve(Fn(*path));
}

void join(App&, Invoke& call) {
  auto paths = string_list_argument(call, "paths");
  if (paths) call.reply.resolve(posix_path::join(*paths));
}

void basename(App&, Invoke& call) {
  auto path = string_argument(call, "path");
  if (!path) return;
  auto ext = optional_string_argument(call, "ext");
  if (!ext) return;
  // An absent or null ext becomes the empty text, for which posix_path::basename strips nothing.
  call.reply.resolve(posix_path::basename(*path, ext->value_or("")));
}

// The program bundles no programs of its own beside it.
void resolve_external_bin(App&, Invoke& call) {
  call.reply.reject(
      "resolve_external_bin is not supported: the program carries no external "
      "binaries");
}

// This and the three functions after it are the Fn arguments of on_path in the table below.
std::string normalize_path(std::string_view p) {
  return posix_path::normalize(p);
}
std::string dirname_path(std::string_view p) {
  return posix_path::dirname(p);
}
std::string extname_path(std::string_view p) {
  return posix_path::extname(p);
}
bool absolute_path(std::string_view p) {
  return posix_path::is_absolute(p);
}

using Row = CommandRow<App>;

// Lookup takes the first row with an equal name, so names must be unique, but their order does not
// matter.
constexpr Row kPathCommands[] = {
    {"resolve_directory", resolve_directory},
    {"resolve_external_bin", resolve_external_bin},
    {"resolve", resolve},
    {"normalize", on_path<normalize_path>},
    {"join", join},
    {"dirname", on_path<dirname_path>},
    {"extname", on_path<extname_path>},
    {"basename", basename},
    {"is_absolute", on_path<absolute_path>},
};

}  // namespace

bool handle_path(App& app, std::string_view command, Invoke& call) {
  return run_on_app(kPathCommands, command, app, call);
}

}  // namespace kestu::shell::commands
