#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/system_error.h"
#include "shell/facilities/updater/install.h"

namespace kestu::shell::updater {
namespace {

// Closes the descriptor and removes the temporary file unless kept.
class TempFile {
 public:
  TempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  Status close() {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail("could not write " + path_ + ": " + system_error_text(errno));
    return {};
  }
  void keep() { kept_ = true; }

 private:
  int fd_;
  std::string path_;
  bool kept_ = false;
};

Status write_all(const TempFile& file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(file.fd(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("could not write " + file.path() + ": " + system_error_text(errno));
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

// The rename itself becomes durable once the folder is flushed; a folder
// that cannot be flushed still holds the new name, so a failure is not reported.
void sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

Status replace_file_atomically(const std::filesystem::path& target,
                               std::span<const std::uint8_t> bytes) {
  // Beside the target, so that the rename stays on one file system.
  const auto folder =
      target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  std::string pattern = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return fail("cannot write in " + folder.string() + ": " + system_error_text(errno));
  TempFile temp(fd, pattern);

  KESTU_TRY_VOID(write_all(temp, bytes));
  if (::fchmod(temp.fd(), 0755) != 0)
    return fail("could not make " + temp.path() + " executable: " + system_error_text(errno));
  if (::fsync(temp.fd()) != 0)
    return fail("could not write " + temp.path() + ": " + system_error_text(errno));
  KESTU_TRY_VOID(temp.close());
  if (::rename(temp.path().c_str(), target.c_str()) != 0)
    return fail("could not replace " + target.string() + ": " + system_error_text(errno));
  temp.keep();
  sync_folder(folder);
  return {};
}

}  // namespace kestu::shell::updater
