// Self-update: asks the configured endpoints for a newer release, downloads
// it, checks its minisign signature against the configured key and replaces
// the running executable with it. The page then restarts the process.
//
// Page commands ("plugin:updater|…"), each answered from the blocking pool:
//   check {}                          null, or {rid, version, currentVersion, date, body, rawJson}
//   download {rid, download?}         null once downloaded and verified
//   install {rid}                     null once the executable is replaced
//   download_and_install {rid, download?}
// With a download id, the calling window receives kDownloadEvent with
// {download, event: "Started", data: {contentLength}}, then "Progress"
// {chunkLength} and "Finished" (data null).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/facility.h"

namespace kestu::shell::updater {

inline constexpr std::string_view kFacilityName = "updater";
inline constexpr std::string_view kDownloadEvent = "updater://download-progress";

class UpdateSession;

// For tests only; the shipped program uses the defaults.
struct UpdaterOptions {
  // The file an install replaces instead of the running executable.
  std::optional<std::filesystem::path> install_path;
  // A PEM file of certificate authorities instead of the system's store.
  std::optional<std::string> ca_file;
};

class UpdaterFacility final : public Facility {
 public:
  explicit UpdaterFacility(UpdaterOptions options = {});
  ~UpdaterFacility() override;

  std::string_view name() const override { return kFacilityName; }
  // Fails when the settings are missing or invalid (see settings.h).
  Status initialize(App& app, const Json& settings) override;
  bool handle_command(App& app, std::string_view command, Invoke& call) override;

 private:
  UpdaterOptions options_;
  // Shared with the jobs on the pool, which may outlive a command's call.
  std::shared_ptr<UpdateSession> session_;
};

}  // namespace kestu::shell::updater
