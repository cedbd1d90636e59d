// gnome-keyring-daemon on the test process's own session bus (the tests run
// under dbus-run-session), with throwaway HOME and XDG folders and its login
// collection unlocked by a password given on its standard input.
#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kestu::irc::testing {

class PrivateKeyring {
 public:
  enum class Outcome { Ready, Skip, Failed };
  struct Started {
    Outcome outcome;
    std::string why;  // the reason for Skip or Failed
    std::unique_ptr<PrivateKeyring> keyring;
  };

  // Skips when gnome-keyring-daemon is missing, when there is no session bus,
  // or when a Secret Service already owns the bus (never someone's real vault).
  static Started start();
  ~PrivateKeyring();
  PrivateKeyring(const PrivateKeyring&) = delete;
  PrivateKeyring& operator=(const PrivateKeyring&) = delete;

  // Locks the collection of the "default" alias; empty or the error.
  std::string lock_default_collection();
  // Unlocks it again with the password, through GNOME Keyring's own
  // interface (the standard Unlock would ask a prompt).
  std::string unlock_default_collection();

  // Stops the daemon (SIGSTOP): it stays on the bus and answers nothing until
  // resume() (SIGCONT).
  void pause();
  void resume();
  // Whether the Secret Service on the bus is still this daemon (the bus
  // answers this, also while the daemon is stopped).
  bool owns_the_service();

 private:
  PrivateKeyring() = default;
  GSubprocess* daemon_ = nullptr;
  std::filesystem::path root_;
};

struct ProcessResult {
  int exit_status = -1;  // -1 when it could not be run
  std::string out;
};

// Runs argv (looked up on PATH) with input on its standard input.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input = {});

}  // namespace kestu::irc::testing
