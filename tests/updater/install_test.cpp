// Replacing the executable where a package put it: a root-owned folder that
// the user running the program may not write.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/facilities/updater/install.h"

namespace kestu::shell::updater {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs replace_file_atomically as the unprivileged user in a child process
// and returns its error text ("" on success, "!" when the child failed).
std::string replace_as_nobody(const fs::path& target, const std::string& bytes) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "!pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) _exit(2);
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    Status status = replace_file_atomically(target, data);
    const std::string text = status.ok() ? "" : status.error();
    (void)!::write(pipe_fds[1], text.data(), text.size());
    _exit(0);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "!child";
  return text;
}

TEST(UpdaterInstall, PackageFolderKeepsTheInstalledExecutableAndSaysWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder only root may write";
  char pattern[] = "/tmp/kestu-package-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  fs::permissions(folder, fs::perms(0755));
  const fs::path target = folder / "kestu";
  std::ofstream(target, std::ios::binary) << "installed by the package";
  fs::permissions(target, fs::perms(0755));

  const std::string error = replace_as_nobody(target, std::string(1 << 20, 'n'));
  EXPECT_EQ(error, "cannot write in " + folder.string() + ": Permission denied");
  EXPECT_EQ(read_file(target), "installed by the package");
  // Nothing half-written stays beside it.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"kestu"});
  fs::remove_all(folder);
}

}  // namespace
}  // namespace kestu::shell::updater
