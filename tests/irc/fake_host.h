// An IrcHost for tests: records every event and runs blocking work on a new
// thread, inside the test network's client namespace when asked to. It can
// hold jobs back (a gate) so connections stay pending.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "irc/host.h"
#include "irc/registry.h"

namespace kestu::irc::testing {

struct Event {
  std::string name;
  nlohmann::json payload;
};

class FakeHost final : public IrcHost {
 public:
  enum class Jobs { InClientNamespace, Refused };
  explicit FakeHost(Jobs jobs = Jobs::InClientNamespace) : jobs_(jobs) {}

  void emit_all(std::string_view event, const nlohmann::json& payload) override;
  Status run_blocking(std::function<void()> job) override;
  Irc& registry() override { return irc_; }

  // Jobs wait until open_gate() while the gate is closed.
  void close_gate();
  void open_gate();
  // Waits until n jobs have reached the gate or run.
  bool wait_for_jobs(int n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  std::vector<Event> events() const;
  // Waits until pred(events) holds; false at the deadline.
  bool wait_for(const std::function<bool(const std::vector<Event>&)>& pred,
                std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // The irc-status payloads for id, in order.
  std::vector<nlohmann::json> statuses(const std::string& id) const;
  bool wait_for_status(const std::string& id, const std::string& status,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool wait_for_line(const std::string& id, const std::string& fragment,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  Jobs jobs_;
  Irc irc_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Event> events_;
  bool gate_open_ = true;
  int jobs_started_ = 0;
};

}  // namespace kestu::irc::testing
