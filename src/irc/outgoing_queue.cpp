/*
 * Passes items from counted sender handles to one receiver through a shared, mutex-guarded channel
 * that lives until its last handle goes. A send pushes the item and then signals the eventfd;
 * try_take pops items and clears that signal only when it answers Empty. The sender count and
 * receiver_alive tell each side that the other has gone.
 */
#include "irc/outgoing_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace kestu::irc {

namespace detail {
OutgoingChannel::OutgoingChannel() : wake_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
OutgoingChannel::~OutgoingChannel() {
  if (wake_fd >= 0) ::close(wake_fd);
}
}  // namespace detail

OutgoingSender::OutgoingSender(std::shared_ptr<detail::OutgoingChannel> channel)
    : channel_(std::move(channel)) {
  if (channel_) {
    std::lock_guard lock(channel_->mutex);
    ++channel_->senders;
  }
}

OutgoingSender::OutgoingSender(const OutgoingSender& other) : OutgoingSender(other.channel_) {}

// The by-value parameter already holds its own count, so adopting its channel needs no increment,
// and once emptied it releases nothing.
OutgoingSender& OutgoingSender::operator=(OutgoingSender other) noexcept {
  release();
  channel_ = std::move(other.channel_);
  return *this;
}

OutgoingSender::~OutgoingSender() {
  release();
}

void OutgoingSender::release() {
  if (!channel_) return;
  std::lock_guard lock(channel_->mutex);
  --channel_->senders;
  // channel_ is reset by the caller's move or by destruction.
}

bool OutgoingSender::send(IrcOutgoing item) const {
  if (!channel_) return false;
  std::lock_guard lock(channel_->mutex);
  if (!channel_->receiver_alive) return false;
  channel_->items.push_back(std::move(item));
  if (channel_->wake_fd >= 0) {
    const std::uint64_t one = 1;
    (void)!::write(channel_->wake_fd, &one, sizeof one);
  }
  return true;
}

OutgoingReceiver& OutgoingReceiver::operator=(OutgoingReceiver&& other) noexcept {
  if (this != &other) {
    release();
    channel_ = std::move(other.channel_);
  }
  return *this;
}

OutgoingReceiver::~OutgoingReceiver() {
  release();
}

void OutgoingReceiver::release() {
  if (!channel_) return;
  std::deque<IrcOutgoing> dropped;  // discarded outside the lock
  {
    std::lock_guard lock(channel_->mutex);
    channel_->receiver_alive = false;
    dropped.swap(channel_->items);
  }
  // Must follow the end of the lock's scope: this may free the channel and the mutex in it.
  channel_.reset();
}

OutgoingReceiver::Take OutgoingReceiver::try_take(IrcOutgoing& out) {
  if (!channel_) return Take::Closed;
  std::lock_guard lock(channel_->mutex);
  if (!channel_->items.empty()) {
    out = std::move(channel_->items.front());
    channel_->items.pop_front();
    return Take::Item;
  }
  // Tested only once the queue is empty, so items sent before the last sender left are still
  // delivered.
  if (channel_->senders == 0) return Take::Closed;
  // Cleared under the lock senders signal under, so no wake-up is lost.
  if (channel_->wake_fd >= 0) {
    // One read zeroes the counter however many sends raised it; the descriptor is non-blocking, so
    // a zero counter does not stall here.
    std::uint64_t count;
    (void)!::read(channel_->wake_fd, &count, sizeof count);
  }
  return Take::Empty;
}

std::pair<OutgoingSender, OutgoingReceiver> make_outgoing_queue() {
  auto channel = std::make_shared<detail::OutgoingChannel>();
  return {OutgoingSender(channel), OutgoingReceiver(channel)};
}

}  // namespace kestu::irc
