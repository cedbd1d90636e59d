/*
 * Checks the autostart entry against real files: the text it produces, writing and removing it,
 * reading existing text as on or off, and the errors passed up from the system. The entry's
 * enable, is_enabled and disable all work on the one file at path(), so the order of calls in a
 * test matters. The last tests cover the default folder, which depends on the process environment,
 * and the lookup of the running program.
 */
#include "shell/facilities/autostart/autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host_fixture.h"
#include "shell/facilities/running_executable.h"

namespace kestu::shell::autostart {
namespace {

// A file that cannot be opened reads as an empty string, so the caller's comparison is what fails.
std::string read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns what follows the first "Exec=" at the start of a line, or an empty string if there is
// none. Searching backwards from position 0 can match only at the start, so "TryExec=" is passed
// over.
std::string exec_line(const std::string& contents) {
  std::istringstream lines(contents);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Exec=", 0) == 0) return line.substr(5);
  }
  return {};
}

// A lone backslash ends up as four: quoting makes it two, then string escaping doubles both. A
// percent sign is doubled because a single one starts a field code in an Exec value. The plain
// argument after the path stays unquoted.
TEST(AutostartEntry, QuotesTheExecutableAsDesktopEntriesRequire) {
  struct Case {
    const char* executable;
    const char* exec;  // the value as written to the file
  } cases[] = {
      {"/usr/bin/kestu", R"("/usr/bin/kestu" --oculto)"},
      {"/opt/Meu App/kestu", R"("/opt/Meu App/kestu" --oculto)"},
      // '"', '`', '$' and '\' take a backslash inside the quotes; then the
      // string escaping doubles every backslash.
      {R"(/a"b/k)", R"("/a\\"b/k" --oculto)"},
      {"/a`b$c/k", R"("/a\\`b\\$c/k" --oculto)"},
      {R"(/a\b/k)", R"("/a\\\\b/k" --oculto)"},
      {"/100%/k", R"("/100%%/k" --oculto)"},
  };
  for (const auto& c : cases) {
    AutostartEntry entry("Kestu", c.executable, {"--oculto"}, "/nowhere");
    EXPECT_EQ(exec_line(entry.contents()), c.exec) << c.executable;
  }
}

TEST(AutostartEntry, WrittenReadAndRemoved) {
  // The "autostart" level is not created by the test, so the first enable has to make it.
  auto folder = host::testing::temp_folder("entry") / "autostart";
  AutostartEntry entry("Kestu", "/usr/bin/kestu", {"--oculto"}, folder);
  EXPECT_EQ(entry.path(), folder / "Kestu.desktop");
  // A missing file is a successful answer of false, not an error, which is why the result can be
  // read directly.
  EXPECT_FALSE(*entry.is_enabled());
  ASSERT_TRUE(entry.enable());
  ASSERT_TRUE(entry.enable());  // twice: still one entry, no temporary left behind
  // The whole folder is listed, since checking only for the entry would not notice a leftover
  // temporary file.
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    files.push_back(e.path().filename());
  }
  EXPECT_EQ(files, std::vector<std::string>{"Kestu.desktop"});
  EXPECT_EQ(read(entry.path()),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Kestu\n"
            "Exec=\"/usr/bin/kestu\" --oculto\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_TRUE(*entry.is_enabled());
  ASSERT_TRUE(entry.disable());
  EXPECT_FALSE(std::filesystem::exists(entry.path()));
  EXPECT_FALSE(*entry.is_enabled());
  EXPECT_TRUE(entry.disable());  // missing is fine
}

// Only keys in the [Desktop Entry] group count, so Hidden=true under another group or behind a "#"
// leaves the entry on. Spaces around the equals sign do not hide a key.
TEST(AutostartEntry, SwitchedOffEntriesAreNotEnabled) {
  auto folder = host::testing::temp_folder("off");
  AutostartEntry entry("Kestu", "/usr/bin/kestu", {"--oculto"}, folder);
  struct Case {
    const char* text;
    bool enabled;
  } cases[] = {
      {"[Desktop Entry]\nExec=kestu\nHidden=true\n", false},
      {"[Desktop Entry]\nExec=kestu\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nExec=kestu\nHidden = true\n", false},
      {"[Desktop Entry]\nExec=kestu\nHidden=false\n", true},
      {"[Desktop Entry]\nExec=kestu\n[Other Group]\nHidden=true\n", true},
      {"[Desktop Entry]\nExec=kestu\n# Hidden=true\n", true},
  };
  for (const auto& c : cases) {
    // The stream is a temporary, so the file is written out and closed before is_enabled reads it.
    // Opening it also cuts off the previous row's text.
    std::ofstream(entry.path()) << c.text;
    auto enabled = entry.is_enabled();
    ASSERT_TRUE(enabled.ok()) << enabled.error();
    EXPECT_EQ(*enabled, c.enabled) << c.text;
  }
  // Enabling replaces a switched-off entry with one that is on.
  std::ofstream(entry.path()) << "[Desktop Entry]\nHidden=true\n";
  ASSERT_TRUE(entry.enable());
  EXPECT_TRUE(*entry.is_enabled());
}

TEST(AutostartEntry, ErrorsCarryTheSystemText) {
  auto base = host::testing::temp_folder("errors");
  std::ofstream(base / "file") << "x";
  // The parent of this folder is a regular file, so no folder can be made below it and the
  // system's own wording must reach the caller.
  AutostartEntry blocked("Kestu", "/usr/bin/kestu", {"--oculto"}, base / "file" / "autostart");
  auto enabled = blocked.enable();
  ASSERT_FALSE(enabled.ok());
  EXPECT_NE(enabled.error().find("Not a directory"), std::string::npos) << enabled.error();
  // Such an entry cannot exist, so it is simply not enabled.
  EXPECT_FALSE(*blocked.is_enabled());

  // The entry's name taken by a folder that is not empty: it cannot be removed.
  AutostartEntry occupied("Kestu", "/usr/bin/kestu", {"--oculto"}, base);
  // The inner folder keeps this one from being empty, so even a removal that accepts empty folders
  // has to fail.
  std::filesystem::create_directories(base / "Kestu.desktop" / "inner");
  auto removed = occupied.disable();
  ASSERT_FALSE(removed.ok());
  EXPECT_NE(removed.error().find("Is a directory"), std::string::npos) << removed.error();
  auto replaced = occupied.enable();
  ASSERT_FALSE(replaced.ok());
  EXPECT_NE(replaced.error().find("cannot write the autostart entry"), std::string::npos);
}

TEST(AutostartFolder, FollowsXdgConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied before the first setenv, which may invalidate the pointer from getenv. From here on,
  // the pointer only tells whether the variable was set.
  std::string saved_value = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(default_autostart_folder(), "/tmp/cfg/autostart");
  ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1);  // ignored: not absolute
  EXPECT_EQ(default_autostart_folder(),
            std::filesystem::path(std::getenv("HOME")) / ".config/autostart");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(default_autostart_folder(),
            std::filesystem::path(std::getenv("HOME")) / ".config/autostart");
  // If the variable was not set at the start, the unsetenv above has already restored that state.
  if (saved) ::setenv("XDG_CONFIG_HOME", saved_value.c_str(), 1);
}

// The expected name is that of the test program itself, so renaming that binary means changing
// this line.
TEST(AutostartFacility, UsesTheRunningExecutable) {
  auto executable = running_executable();
  ASSERT_TRUE(executable.ok());
  EXPECT_EQ(std::filesystem::path(*executable).filename(), "host_tests");
}

}  // namespace
}  // namespace kestu::shell::autostart
