// The outgoing queue of one connection: many senders (irc_send, irc_close,
// through the registry), one receiver (the connection thread). Unbounded.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace kestu::irc {

// One element: a complete line (CR LF already appended) or a close request.
struct IrcOutgoing {
  enum class Kind { Line, Close };
  Kind kind = Kind::Close;
  std::string line;

  static IrcOutgoing Line(std::string text) { return {Kind::Line, std::move(text)}; }
  static IrcOutgoing Close() { return {Kind::Close, {}}; }
};

namespace detail {
struct OutgoingChannel {
  OutgoingChannel();
  ~OutgoingChannel();
  OutgoingChannel(const OutgoingChannel&) = delete;
  OutgoingChannel& operator=(const OutgoingChannel&) = delete;

  std::mutex mutex;
  std::deque<IrcOutgoing> items;
  std::size_t senders = 0;
  bool receiver_alive = true;
  // Readable while items wait (an eventfd), so the reader need not poll; -1 if unavailable.
  int wake_fd = -1;
};
}  // namespace detail

class OutgoingSender {
 public:
  OutgoingSender() = default;
  explicit OutgoingSender(std::shared_ptr<detail::OutgoingChannel> channel);
  OutgoingSender(const OutgoingSender& other);
  OutgoingSender(OutgoingSender&& other) noexcept : channel_(std::move(other.channel_)) {}
  OutgoingSender& operator=(OutgoingSender other) noexcept;
  ~OutgoingSender();

  // Never blocks; false once the receiver is gone (the item is dropped).
  bool send(IrcOutgoing item) const;

 private:
  void release();
  std::shared_ptr<detail::OutgoingChannel> channel_;
};

class OutgoingReceiver {
 public:
  enum class Take { Item, Empty, Closed };

  OutgoingReceiver() = default;
  explicit OutgoingReceiver(std::shared_ptr<detail::OutgoingChannel> channel)
      : channel_(std::move(channel)) {}
  OutgoingReceiver(OutgoingReceiver&&) noexcept = default;
  OutgoingReceiver& operator=(OutgoingReceiver&& other) noexcept;
  OutgoingReceiver(const OutgoingReceiver&) = delete;
  OutgoingReceiver& operator=(const OutgoingReceiver&) = delete;
  ~OutgoingReceiver();

  // Takes the oldest item without waiting. Closed: empty and no sender left.
  Take try_take(IrcOutgoing& out);
  // Becomes readable when an item is sent after try_take answered Empty; -1
  // when the system gave no descriptor (the reader then just polls).
  int wake_fd() const { return channel_ ? channel_->wake_fd : -1; }

 private:
  void release();
  std::shared_ptr<detail::OutgoingChannel> channel_;
};

std::pair<OutgoingSender, OutgoingReceiver> make_outgoing_queue();

}  // namespace kestu::irc
