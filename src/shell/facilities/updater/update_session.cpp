/*
 * Carries an update through three calls: check stores an offer under a fresh rid, download fetches
 * and verifies that offer, and install consumes the verified bytes. The rid ties the calls
 * together, so a page holding a stale one gets an error. The mutex guards the offer, the download
 * and the counter, and is taken only for short reads and swaps around the slow work.
 */
#include "shell/facilities/updater/update_session.h"

#include "shell/facilities/updater/install.h"
#include "shell/facilities/updater/release_check.h"
#include "shell/facilities/updater/release_signature.h"

namespace kestu::shell::updater {
namespace {

Json optional_json(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

}  // namespace

Result<Json> UpdateSession::check() {
  auto release =
      KESTU_TRY(fetch_release(config_.settings.endpoints, config_.values, config_.client));
  // Only something newer is offered: the same version or an older one is no update.
  if (!release || !(release->version > config_.running_version)) return Json(nullptr);

  Json update = {{"version", release->version_text},
                 {"currentVersion", config_.running_version.to_string()},
                 {"date", optional_json(release->pub_date)},
                 {"body", optional_json(release->notes)},
                 {"rawJson", release->document}};
  std::lock_guard lock(mutex_);
  // The counter is raised before use, so the first rid is 1. Number and offer change under one
  // lock, so concurrent checks cannot mix them.
  update["rid"] = ++last_rid_;
  offer_ = Offer{last_rid_, std::move(*release)};
  return update;
}

// Returns a copy, so that a download keeps its own release even if a new check replaces the offer
// meanwhile.
Result<Release> UpdateSession::offered(std::uint64_t rid) {
  std::lock_guard lock(mutex_);
  if (!offer_ || offer_->rid != rid)
    return fail("update " + std::to_string(rid) + " is not on offer; check for updates again");
  return offer_->release;
}

Status UpdateSession::download(std::uint64_t rid, const HttpsProgress& progress) {
  const Release release = KESTU_TRY(offered(rid));
  HttpsRequest request;
  request.url = release.url;
  request.max_body = kMaxDownload;
  auto response = KESTU_TRY(https_get(request, config_.client, &progress));
  if (response.status < 200 || response.status >= 300)
    return fail("the download server answered with status " + std::to_string(response.status));
  // Nothing of an unverified download is kept.
  KESTU_TRY_VOID(verify_release_file(config_.settings.pubkey, release, response.body));

  std::lock_guard lock(mutex_);
  download_ = Download{rid, std::move(response.body)};
  return {};
}

Status UpdateSession::install(std::uint64_t rid) {
  std::optional<Download> download;
  {
    std::lock_guard lock(mutex_);
    if (!download_ || download_->rid != rid)
      return fail("update " + std::to_string(rid) + " has not been downloaded");
    // Takes the bytes out under the lock, so a second install of the same rid arriving meanwhile
    // finds nothing to install.
    download.swap(download_);
  }
  Status installed = replace_file_atomically(config_.install_path, download->bytes);
  if (!installed) {
    // Kept for another try unless a newer download took its place meanwhile.
    std::lock_guard lock(mutex_);
    if (!download_) download_ = std::move(download);
    return fail("the update could not be installed: " + installed.error());
  }
  return {};
}

}  // namespace kestu::shell::updater
