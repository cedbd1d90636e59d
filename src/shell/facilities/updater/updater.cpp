#include "shell/facilities/updater/updater.h"

#include <optional>
#include <utility>

#include "shell/app.h"
#include "shell/commands/command_args.h"
#include "shell/facilities/running_executable.h"
#include "shell/facilities/updater/install.h"
#include "shell/facilities/updater/settings.h"
#include "shell/facilities/updater/update_session.h"

namespace kestu::shell::updater {
namespace {

// Progress goes to the page in steps of this size at least, not per network read.
constexpr std::size_t kProgressStep = 64 * 1024;

// A missing argument, a negative number such as -1 and a fraction such as 1.0 are all refused; a
// signed integer passes if it is not below zero.
bool is_count(const Json* value) {
  return value && (value->is_number_unsigned() ||
                   (value->is_number_integer() && value->get<std::int64_t>() >= 0));
}

Result<std::uint64_t> read_rid(const Invoke& call) {
  const Json* rid = commands::argument(call, "rid");
  if (!is_count(rid))
    return fail("invalid args `rid` for command `" + call.name +
                "`: expected the rid of an update");
  return rid->get<std::uint64_t>();
}

// The page's id for the progress events of one download; null for none.
Result<Json> read_download_id(const Invoke& call) {
  const Json* id = commands::argument(call, "download");
  // Absent and null are both valid and mean a download without events, unlike rid, which is
  // required.
  if (!id || id->is_null()) return Json(nullptr);
  if (!is_count(id))
    return fail("invalid args `download` for command `" + call.name + "`: expected a number");
  return *id;
}

// Reports one download to the calling window. Its callbacks run on the
// download's own thread, one after another.
class DownloadEvents {
 public:
  DownloadEvents(App app, std::string window, Json id)
      : app_(std::move(app)), window_(std::move(window)), id_(std::move(id)) {}

  // The callbacks capture this, so the object must stay alive and in place until the download has
  // returned. Without an id no callbacks are set.
  HttpsProgress progress() {
    if (id_.is_null()) return {};
    return {
        .started =
            [this](std::optional<std::uint64_t> length) {
              emit("Started", {{"contentLength", length ? Json(*length) : Json(nullptr)}});
            },
        .chunk =
            [this](std::size_t n) {
              unreported_ += n;
              // Small reads add up until the step is reached: two chunks of 40000 bytes give one
              // event of 80000, as 40000 alone is below 65536.
              if (unreported_ >= kProgressStep) flush();
            },
        .finished =
            [this] {
              // The remainder goes out first, so the reported lengths add up to all bytes received
              // before the page sees the end.
              flush();
              emit("Finished", nullptr);
            },
    };
  }

 private:
  void flush() {
    if (unreported_ == 0) return;
    emit("Progress", {{"chunkLength", unreported_}});
    unreported_ = 0;
  }
  void emit(const char* event, Json data) {
    (void)app_.emit_to(window_, kDownloadEvent,
                       {{"download", id_}, {"event", event}, {"data", std::move(data)}});
  }

  App app_;
  std::string window_;
  Json id_;
  std::size_t unreported_ = 0;
};

// Runs job on the blocking pool and answers the call with its result.
template <class Job>
void answer_from_pool(const App& app, const Reply& reply, Job job) {
  auto spawned = app.runtime().spawn([reply, job = std::move(job)]() mutable {
    std::optional<Result<Json>> result;
    auto ran = AsyncRuntime::instance().run_blocking([&] { result.emplace(job()); });
    if (!ran) return reply.reject(ran.error());
    if (*result) {
      reply.resolve(std::move(**result));
    } else {
      reply.reject(result->error());
    }
  });
  if (!spawned) reply.reject(spawned.error());
}

}  // namespace

UpdaterFacility::UpdaterFacility(UpdaterOptions options) : options_(std::move(options)) {}
UpdaterFacility::~UpdaterFacility() = default;

Status UpdaterFacility::initialize(App& app, const Json& settings) {
  UpdateSessionConfig config;
  config.settings = KESTU_TRY(parse_settings(settings));
  const auto& package = app.context().package;
  config.running_version = package.version;
  config.values = build_endpoint_values(package.version.to_string());
  // The running executable is looked up only without an override, so a failed lookup matters only
  // then.
  config.install_path = options_.install_path
                            ? *options_.install_path
                            : std::filesystem::path(KESTU_TRY(running_executable()));
  config.client.ca_file = options_.ca_file;
  config.client.user_agent = package.name + "/" + package.version.to_string();
  // Created last, so a failure in any step above leaves no session behind.
  session_ = std::make_shared<UpdateSession>(std::move(config));
  return {};
}

// False is returned only for an unknown command. Bad arguments reject the reply and still return
// true, since the command was recognised and answered.
bool UpdaterFacility::handle_command(App& app, std::string_view command, Invoke& call) {
  if (command == "check") {
    answer_from_pool(app, call.reply, [session = session_] { return session->check(); });
    return true;
  }
  // The combined command sets both flags, so one job below serves three commands.
  const bool fetches = command == "download" || command == "download_and_install";
  const bool installs = command == "install" || command == "download_and_install";
  if (!fetches && !installs) return false;

  auto rid = read_rid(call);
  auto download_id = read_download_id(call);
  if (!rid || !download_id) {
    call.reply.reject(!rid ? rid.error() : download_id.error());
    return true;
  }
  answer_from_pool(app, call.reply,
                   [session = session_, app, window = call.window_label, rid = *rid,
                    id = *download_id, fetches, installs]() -> Result<Json> {
                     if (fetches) {
                       DownloadEvents events(app, window, id);
                       KESTU_TRY_VOID(session->download(rid, events.progress()));
                     }
                     // Reached only if the download, when asked for, succeeded. Should the install
                     // fail after it, the session can still hold the verified bytes, and a plain
                     // install with the same rid may retry.
                     if (installs) KESTU_TRY_VOID(session->install(rid));
                     return Json(nullptr);
                   });
  return true;
}

}  // namespace kestu::shell::updater
