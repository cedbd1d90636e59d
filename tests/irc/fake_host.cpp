#include "fake_host.h"

#include "irc/connect.h"
#include "test_network.h"

namespace kestu::irc::testing {

void FakeHost::emit_all(std::string_view event, const nlohmann::json& payload) {
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(event), payload});
  // Job threads and test threads wait on this variable with different predicates, so waking just
  // one could pick the wrong waiter.
  changed_.notify_all();
}

Status FakeHost::run_blocking(std::function<void()> job) {
  if (jobs_ == Jobs::Refused) return fail(kWorkerUnavailable);
  {
    std::unique_lock lock(mutex_);
    ++jobs_started_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return gate_open_; });
  }
  TestNetwork::run_in_client(job);
  return {};
}

void FakeHost::close_gate() {
  std::lock_guard lock(mutex_);
  gate_open_ = false;
}

void FakeHost::open_gate() {
  std::lock_guard lock(mutex_);
  gate_open_ = true;
  changed_.notify_all();
}

bool FakeHost::wait_for_jobs(int n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return jobs_started_ >= n; });
}

std::vector<Event> FakeHost::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

bool FakeHost::wait_for(const std::function<bool(const std::vector<Event>&)>& pred,
                        std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // pred runs with the mutex held, so it must use the list it is given and not call events() or
  // statuses().
  return changed_.wait_for(lock, timeout, [&] { return pred(events_); });
}

std::vector<nlohmann::json> FakeHost::statuses(const std::string& id) const {
  std::vector<nlohmann::json> out;
  for (const Event& e : events()) {
    if (e.name == "irc-status" && e.payload.value("id", "") == id) out.push_back(e.payload);
  }
  return out;
}

bool FakeHost::wait_for_status(const std::string& id, const std::string& status,
                               std::chrono::milliseconds timeout) const {
  return wait_for(
      [&](const std::vector<Event>& events) {
        for (const Event& e : events) {
          if (e.name == "irc-status" && e.payload.value("id", "") == id &&
              e.payload.value("status", "") == status) {
            return true;
          }
        }
        return false;
      },
      timeout);
}

bool FakeHost::wait_for_line(const std::string& id, const std::string& fragment,
                             std::chrono::milliseconds timeout) const {
  return wait_for(
      [&](const std::vector<Event>& events) {
        for (const Event& e : events) {
          if (e.name == "irc-line" && e.payload.value("id", "") == id &&
              e.payload.value("line", "").find(fragment) != std::string::npos) {
            return true;
          }
        }
        return false;
      },
      timeout);
}

}  // namespace kestu::irc::testing
