// What the updater remembers between a page's calls: the release that the
// last check offered and the verified download of it. Every method blocks
// (network or disk) and runs on the blocking pool; none holds the lock
// while it waits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "base/result.h"
#include "shell/facilities/updater/endpoint.h"
#include "shell/facilities/updater/https_client.h"
#include "shell/facilities/updater/release.h"
#include "shell/facilities/updater/settings.h"
#include "shell/json.h"
#include "shell/semver.h"

namespace kestu::shell::updater {

// The executable a release replaces; larger downloads are refused.
inline constexpr std::size_t kMaxDownload = std::size_t{512} << 20;

struct UpdateSessionConfig {
  UpdaterSettings settings;
  EndpointValues values;
  SemVer running_version;
  std::filesystem::path install_path;
  HttpsClientOptions client;
};

class UpdateSession {
 public:
  explicit UpdateSession(UpdateSessionConfig config) : config_(std::move(config)) {}

  // null when there is nothing newer; otherwise the update for the page:
  // {rid, version, currentVersion, date, body, rawJson}. rid names this
  // offer in the later calls; a new offer replaces the one before.
  Result<Json> check();

  // Downloads the offer rid and keeps it once its signature verified.
  Status download(std::uint64_t rid, const HttpsProgress& progress);

  // Replaces the executable with the verified download of the offer rid.
  Status install(std::uint64_t rid);

 private:
  struct Offer {
    std::uint64_t rid = 0;
    Release release;
  };
  struct Download {
    std::uint64_t rid = 0;
    std::vector<std::uint8_t> bytes;
  };

  Result<Release> offered(std::uint64_t rid);

  const UpdateSessionConfig config_;
  std::mutex mutex_;
  std::uint64_t last_rid_ = 0;
  std::optional<Offer> offer_;
  std::optional<Download> download_;
};

}  // namespace kestu::shell::updater
