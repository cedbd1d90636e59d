#include "irc/outgoing_queue.h"

namespace kestu::irc {

OutgoingSender::OutgoingSender(std::shared_ptr<detail::OutgoingChannel> channel)
    : channel_(std::move(channel)) {
  if (channel_) {
    std::lock_guard lock(channel_->mutex);
    ++channel_->senders;
  }
}

OutgoingSender::OutgoingSender(const OutgoingSender& other) : OutgoingSender(other.channel_) {}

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
  return channel_->senders == 0 ? Take::Closed : Take::Empty;
}

std::pair<OutgoingSender, OutgoingReceiver> make_outgoing_queue() {
  auto channel = std::make_shared<detail::OutgoingChannel>();
  return {OutgoingSender(channel), OutgoingReceiver(channel)};
}

}  // namespace kestu::irc
