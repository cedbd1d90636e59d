// A server in the test network that never answers: a listener whose accept
// queue is full, so the kernel drops every further connection request and a
// connect to it waits out its whole time-out. Needs TestNetwork::set_up().
#pragma once

namespace kestu::irc::testing {

class SilentPeer {
 public:
  explicit SilentPeer(int port);
  ~SilentPeer();
  SilentPeer(const SilentPeer&) = delete;
  SilentPeer& operator=(const SilentPeer&) = delete;

  // True once the queue is full: from then on connects go unanswered.
  bool ready() const { return ready_; }

 private:
  int listener_ = -1;
  int filler_ = -1;  // the one connection the queue holds, never accepted
  bool ready_ = false;
};

}  // namespace kestu::irc::testing
