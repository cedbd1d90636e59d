// Start with the system: keeps a start-at-sign-in entry for the program whose
// command is the running executable followed by the configured arguments.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/facility.h"

namespace kestu::shell::autostart {

inline constexpr std::string_view kFacilityName = "autostart";

// The entry itself, apart from the application: what it is called, which
// command it runs and where it is kept. One platform backend implements it.
class AutostartEntry {
 public:
  // folder: where the entry lives; the platform's default when empty.
  AutostartEntry(std::string product_name, std::string executable, std::vector<std::string> args,
                 std::filesystem::path folder = {});

  // False when there is no entry or the entry is switched off.
  Result<bool> is_enabled() const;
  // Afterwards the entry exists and is switched on; doing it twice leaves one entry.
  Status enable() const;
  // Afterwards the entry is gone; a missing entry is fine.
  Status disable() const;

  const std::filesystem::path& path() const { return path_; }
  // The entry's text as enable() writes it.
  std::string contents() const;

 private:
  std::string product_name_;
  std::string executable_;
  std::vector<std::string> args_;
  std::filesystem::path path_;
};

// The platform's folder of start-at-sign-in entries.
std::filesystem::path default_autostart_folder();

class AutostartFacility final : public Facility {
 public:
  // args: the launch arguments that the entry passes to the program.
  explicit AutostartFacility(std::vector<std::string> args, std::filesystem::path folder = {});

  std::string_view name() const override { return kFacilityName; }
  // Takes the product name from the record and the executable's path.
  Status initialize(App& app, const Json& settings) override;
  // "enable", "disable", "is_enabled".
  bool handle_command(App& app, std::string_view command, Invoke& call) override;

  Result<bool> is_enabled() const;
  Status enable() const;
  Status disable() const;

  const std::vector<std::string>& launch_args() const { return args_; }

 private:
  Status ready() const;

  std::vector<std::string> args_;
  std::filesystem::path folder_;
  std::optional<AutostartEntry> entry_;
};

}  // namespace kestu::shell::autostart
