#include "irc/connect.h"

#include <optional>

#include "irc/connect_worker.h"
#include "irc/connection.h"
#include "irc/host_policy.h"
#include "irc/outgoing_queue.h"
#include "irc/registry.h"

namespace kestu::irc {
namespace {

// Everything that must hold before anything is recorded, in the order that
// decides the rejection text.
Status check_request(const std::string& id, const std::string& host, std::uint16_t port, bool tls,
                     const std::vector<Permitido>& allowed) {
  KESTU_TRY_VOID(validate_id(id));
  if (port == 0) return fail(kPortInvalid);
  KESTU_TRY_VOID(check_host_form(host));
  KESTU_TRY_VOID(check_local_name(host));
  KESTU_TRY_VOID(check_address_literal(host));
  KESTU_TRY_VOID(check_allowlist(allowed, host, port, tls));
  return {};
}

}  // namespace

Status irc_connect(const std::shared_ptr<IrcHost>& app, const std::string& id,
                   const std::string& host, std::uint16_t port, bool tls,
                   const std::vector<Permitido>& allowed) {
  return irc_connect_with_anchors(app, id, host, port, tls, allowed, TrustAnchors::built_in());
}

Status irc_connect_with_anchors(const std::shared_ptr<IrcHost>& app, const std::string& id,
                                const std::string& host, std::uint16_t port, bool tls,
                                const std::vector<Permitido>& allowed,
                                const TrustAnchors& anchors) {
  const std::string normalized = normalize_host(host);
  KESTU_TRY_VOID(check_request(id, normalized, port, tls, allowed));

  auto [sender, receiver] = make_outgoing_queue();
  KESTU_TRY_VOID(app->registry().insert(id, std::move(sender)));

  // The worker's result lives in shared storage so that it can finish on its
  // own even if this command is gone by then.
  using Opened = Result<std::unique_ptr<IrcStream>>;
  auto result = std::make_shared<std::optional<Opened>>();
  auto ran = app->run_blocking([result, normalized, port, tls, anchors] {
    result->emplace(irc_open_stream(normalized, port, tls, anchors));
  });
  if (!ran || !result->has_value() || !(*result)->ok()) {
    app->registry().remove(id);
    // receiver goes with this scope, and any lines queued meanwhile with it
    if (!ran) return std::move(ran).take_error();
    if (!result->has_value()) return fail(kWorkerUnavailable);
    return std::move(**result).take_error();
  }
  std::unique_ptr<IrcStream> stream = std::move(**result).value();

  emit_irc_status(*app, id, kStatusConnected);
  if (auto started = start_connection_thread(app, id, receiver, stream); !started) {
    // No thread to end it: end the connection here, in the thread's own order.
    app->registry().remove(id);
    emit_irc_status(*app, id, kStatusClosed, started.error());
  }
  return {};
}

}  // namespace kestu::irc
