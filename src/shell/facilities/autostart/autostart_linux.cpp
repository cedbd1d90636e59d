// Linux: an XDG autostart desktop entry, $XDG_CONFIG_HOME/autostart/NAME.desktop.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "base/system_error.h"
#include "shell/facilities/autostart/autostart.h"

namespace kestu::shell::autostart {
namespace {

// An empty argument needs quotes too, since without them it would vanish between two spaces of the
// Exec line. '%' is not in the set: exec_argument doubles it with or without quotes.
bool needs_quoting(std::string_view arg) {
  if (arg.empty()) return true;
  // The Desktop Entry Specification's reserved characters of Exec.
  constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  return arg.find_first_of(reserved) != std::string_view::npos;
}

// One argument of Exec, quoted as desktop entries require: inside double
// quotes, '"', '`', '$' and '\' take a backslash before them. '%' starts a field
// code, so a literal one is doubled.
std::string exec_argument(std::string_view arg, bool always_quote) {
  std::string out;
  const bool quote = always_quote || needs_quoting(arg);
  if (quote) out += '"';
  for (char c : arg) {
    // Backslashes are added only inside quotes; an unquoted argument holds none of these four
    // characters, as needs_quoting would have caught them. For example, cost $5 becomes "cost
    // \$5", and 50% becomes 50%% without quotes.
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  if (quote) out += '"';
  return out;
}

// A value of type string: backslash, newline, tab and carriage return escaped.
// Applied after the quoting above, so a quoted backslash ends up as four.
std::string string_value(std::string_view text) {
  // Works on the finished Exec text as well as on the name. The quoted "cost \$5" is written as
  // "cost \\$5"; a reader undoes this layer first and the quoting second.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Carriage returns are trimmed at the end only, which lets files with CRLF line ends compare
  // equal to the plain keys and values.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Whether the [Desktop Entry] group of text switches the entry off.
bool switched_off(const std::string& text) {
  // Scans line by line and stops at the first key that switches the entry off. Text with neither
  // key counts as switched on, so an entry written by hand without them is enabled.
  std::istringstream lines(text);
  std::string line;
  bool in_main_group = false;
  while (std::getline(lines, line)) {
    std::string_view l = trim(line);
    if (l.empty() || l.front() == '#') continue;
    if (l.front() == '[') {
      // Set anew at each group header, so the same keys in a later group, such as a desktop
      // action, have no effect.
      in_main_group = l == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    auto eq = l.find('=');
    if (eq == std::string_view::npos) continue;
    // Blanks around '=' are allowed: "Hidden = true" gives the key "Hidden" and the value "true".
    // Both comparisons below are case-sensitive.
    std::string_view key = trim(l.substr(0, eq));
    std::string_view value = trim(l.substr(eq + 1));
    if (key == "Hidden" && value == "true") return true;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return true;
  }
  return false;
}

Status make_folders(const std::filesystem::path& folder) {
  // An already existing folder leaves the error code clear, so repeated calls succeed.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec)
    return fail("cannot create the autostart folder " + folder.string() + ": " + ec.message());
  return {};
}

}  // namespace

std::filesystem::path default_autostart_folder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // XDG base directories must be absolute; a relative value is ignored.
  if (config != nullptr && config[0] == '/') return std::filesystem::path(config) / "autostart";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : "") / ".config" / "autostart";
}

AutostartEntry::AutostartEntry(std::string product_name, std::string executable,
                               std::vector<std::string> args, std::filesystem::path folder)
    : product_name_(std::move(product_name)),
      executable_(std::move(executable)),
      args_(std::move(args)) {
  // The default is looked up once, at construction; a later change of the environment does not
  // move path_.
  if (folder.empty()) folder = default_autostart_folder();
  path_ = std::move(folder) / (product_name_ + ".desktop");
}

std::string AutostartEntry::contents() const {
  // The executable is quoted whatever it contains, the arguments only where needed: /opt/My
  // App/run with --hidden gives "/opt/My App/run" --hidden.
  std::string exec = exec_argument(executable_, true);
  for (const auto& arg : args_) exec += ' ' + exec_argument(arg, false);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" +
         string_value(product_name_) +
         "\n"
         "Exec=" +
         string_value(exec) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

Result<bool> AutostartEntry::is_enabled() const {
  std::error_code ec;
  auto status = std::filesystem::status(path_, ec);
  // Tested before ec, because a missing file may set the error code as well, and a missing entry
  // is a plain false rather than a failure.
  if (status.type() == std::filesystem::file_type::not_found) return false;
  if (ec) return fail("cannot read the autostart entry " + path_.string() + ": " + ec.message());
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    return fail("cannot read the autostart entry " + path_.string() + ": " +
                system_error_text(errno));
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    return fail("cannot read the autostart entry " + path_.string() + ": " +
                system_error_text(errno));
  }
  return !switched_off(text.str());
}

Status AutostartEntry::enable() const {
  const auto folder = path_.parent_path();
  KESTU_TRY_VOID(make_folders(folder));
  // Written beside the entry and renamed over it, so a reader never sees half
  // an entry and enabling twice leaves exactly one.
  std::string temp = (folder / ("." + path_.filename().string() + ".XXXXXX")).string();
  // mkstemp replaces the X's inside temp itself, so the rename and unlink below use the name that
  // was really created.
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    return fail("cannot write the autostart entry " + path_.string() + ": " +
                system_error_text(errno));
  }
  const std::string text = contents();
  std::size_t written = 0;
  int error = 0;
  while (written < text.size()) {
    // write may take only part of the text, so the loop continues from the bytes already written.
    // An interrupted call is repeated; any other error ends the loop and is kept for the report.
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  // mkstemp creates the file readable by its owner only; this gives the entry the usual
  // permissions. From here on each step runs only while no error is recorded, so the first failure
  // is the one reported.
  if (error == 0 && ::fchmod(fd, 0644) != 0) error = errno;
  // The data is flushed before the rename, so that a crash does not leave the final name on a file
  // whose contents never reached the disk.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // Closed even after an error, so the descriptor is not leaked, but a close error never replaces
  // an earlier one.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path_.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return fail("cannot write the autostart entry " + path_.string() + ": " +
                system_error_text(error));
  }
  return {};
}

Status AutostartEntry::disable() const {
  // ENOENT counts as success, which makes disabling twice harmless.
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
    return fail("cannot remove the autostart entry " + path_.string() + ": " +
                system_error_text(errno));
  }
  return {};
}

}  // namespace kestu::shell::autostart
