#include "irc/connection.h"

#include <poll.h>
#include <pthread.h>

#include <array>
#include <vector>

#include "base/callback_guard.h"
#include "base/start_thread.h"
#include "base/system_error.h"
#include "irc/line_decoding.h"
#include "irc/line_framer.h"
#include "irc/registry.h"

namespace kestu::irc {
namespace {

constexpr std::size_t kReadSize = 4096;
constexpr std::size_t kThreadStackBytes = 2 * 1024 * 1024;
constexpr int kIdleWaitMs = 100;  // the stream's idle read time-out

// Waits until the socket has something to read or a line is queued, at most
// the idle time-out. True when a read should follow. A queued line is thus
// written at once instead of waiting out an idle read.
bool wait_for_input(IrcStream& stream, const OutgoingReceiver& queue) {
  if (stream.has_buffered_data()) return true;
  pollfd fds[2] = {{stream.socket_fd(), POLLIN, 0}, {queue.wake_fd(), POLLIN, 0}};
  const int ready = ::poll(fds, queue.wake_fd() >= 0 ? 2 : 1, kIdleWaitMs);
  if (ready <= 0) return false;  // idle (or interrupted): back to the queue
  return fds[0].revents != 0;    // readable, closed or in error: the read tells which
}

// Why the loop ended; nullopt for an ordinary end.
std::optional<std::string_view> serve(IrcHost& app, const std::string& id, OutgoingReceiver& queue,
                                      IrcStream& stream) {
  std::array<char, kReadSize> buffer{};
  LineFramer framer;
  std::vector<std::string> lines;
  IrcOutgoing item;
  bool last_read_full = false;
  for (;;) {
    // The queue is drained completely before every read.
    for (;;) {
      const auto taken = queue.try_take(item);
      if (taken == OutgoingReceiver::Take::Empty) break;
      if (taken == OutgoingReceiver::Take::Closed) return std::nullopt;
      if (item.kind == IrcOutgoing::Kind::Close) return std::nullopt;
      if (!stream.write_all(item.line) || !stream.flush()) return kSendFailed;
    }

    // After a full read more is most likely waiting: read straight on.
    if (!last_read_full && !wait_for_input(stream, queue)) continue;
    const ReadOutcome read = stream.read(buffer.data(), buffer.size());
    last_read_full = read.kind == ReadOutcome::Kind::Data && read.bytes == buffer.size();
    switch (read.kind) {
      case ReadOutcome::Kind::Retry:
        continue;
      case ReadOutcome::Kind::Error:
        return kConnectionLost;
      case ReadOutcome::Kind::End:
        return std::nullopt;
      case ReadOutcome::Kind::Data:
        break;
    }
    lines.clear();
    framer.feed(std::string_view(buffer.data(), read.bytes),
                [&](std::string_view bytes) { lines.push_back(decode_irc_line(bytes)); });
    // Emitted together once the whole read has been framed.
    for (std::string& line : lines) {
      app.emit_all(kEventLine, nlohmann::json{{"id", id}, {"line", std::move(line)}});
    }
  }
}

struct ThreadStart {
  std::shared_ptr<IrcHost> app;
  std::string id;
  OutgoingReceiver queue;
  std::unique_ptr<IrcStream> stream;
};

void* connection_thread_main(void* raw) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  run_connection(std::move(start->app), std::move(start->id), std::move(start->queue),
                 std::move(start->stream));
  return nullptr;
}

}  // namespace

void emit_irc_status(IrcHost& app, std::string_view id, std::string_view status,
                     std::optional<std::string_view> erro) {
  nlohmann::json payload{{"id", id}, {"status", status}};
  if (erro) payload["erro"] = *erro;
  app.emit_all(kEventStatus, payload);
}

void run_connection(std::shared_ptr<IrcHost> app, std::string id, OutgoingReceiver queue,
                    std::unique_ptr<IrcStream> stream) {
  // A fault while serving ends this connection only, as a lost one.
  std::optional<std::string_view> reason = kConnectionLost;
  guarded("irc connection", [&] { reason = serve(*app, id, queue, *stream); });
  // The id is free again before the page hears "fechado".
  app->registry().remove(id);
  emit_irc_status(*app, id, kStatusClosed, reason);
  // Then the queue (with anything unsent) and the stream (closing the socket) go.
}

Status start_connection_thread(std::shared_ptr<IrcHost> app, std::string id,
                               OutgoingReceiver& queue, std::unique_ptr<IrcStream>& stream) {
  pthread_attr_t attr;
  if (int e = pthread_attr_init(&attr); e != 0) return fail(system_error_text(e));
  int e = pthread_attr_setstacksize(&attr, kThreadStackBytes);
  if (e == 0) e = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (e != 0) {
    pthread_attr_destroy(&attr);
    return fail(system_error_text(e));
  }
  auto start = std::make_unique<ThreadStart>(
      ThreadStart{std::move(app), std::move(id), std::move(queue), std::move(stream)});
  pthread_t thread;
  e = pthread_create(&thread, &attr, connection_thread_main, start.get());
  pthread_attr_destroy(&attr);
  if (e != 0) {
    // Hand the pieces back so the caller can end the connection itself.
    queue = std::move(start->queue);
    stream = std::move(start->stream);
    return fail(thread_refused_text(e));
  }
  start.release();  // the thread owns it now
  return {};
}

}  // namespace kestu::irc
