// The host on the test backend, driven as a page drives it: bridge messages
// with the invoke key in, answers and dispatched events (the scripts each page
// received) out. Answers may come from the async runtime's threads.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "irc/registry.h"
#include "main/dispatcher.h"

namespace kestu::host::testing {

inline constexpr auto kDeadline = std::chrono::seconds(20);

// Answers of calls made straight to dispatch_command, from any thread.
class AnswerBox {
 public:
  shell::Reply reply() {
    return shell::Reply([this](bool ok, shell::Json value) {
      std::lock_guard lock(mutex_);
      answers_.push_back({ok, std::move(value)});
      threads_.push_back(std::this_thread::get_id());
      changed_.notify_all();
    });
  }
  // The thread that gave the n-th answer (from 1); call after wait(n).
  std::thread::id thread_of(std::size_t n) {
    std::lock_guard lock(mutex_);
    return n <= threads_.size() ? threads_[n - 1] : std::thread::id();
  }
  // The n-th answer (from 1), once it came; fails the test at the deadline.
  shell::test::PageAnswer wait(std::size_t n) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, kDeadline, [&] { return answers_.size() >= n; })) {
      ADD_FAILURE() << "no answer " << n;
      return {false, "no answer"};
    }
    return answers_[n - 1];
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<shell::test::PageAnswer> answers_;
  std::vector<std::thread::id> threads_;
};

class IrcFixture : public HostFixture {
 protected:
  irc::Irc& irc() { return *app().state<irc::Irc>(); }

  // dispatch_command as the bridge calls it, with payload_text kept.
  bool call(const std::string& name, const shell::Json& payload, AnswerBox& box) {
    shell::Invoke invoke;
    invoke.name = name;
    invoke.payload = payload;
    invoke.payload_text = payload.dump();
    invoke.window_label = "main";
    invoke.webview_label = "main";
    invoke.origin = {shell::OriginKind::Local, "kestu://localhost/index.html"};
    invoke.reply = box.reply();
    invoke.app_state = app().inner().shared_from_this();
    return dispatch_command(std::move(invoke));
  }

  // A message as the page's relay posts it, the payload written as given.
  void post(const std::string& cmd, const std::string& payload_text) {
    main_->deliver_message("{\"key\":" + shell::Json(builder_.invoke_key()).dump() + ",\"cmd\":" +
                           shell::Json(cmd).dump() + ",\"payload\":" + payload_text + "}");
  }
  void post(const std::string& cmd, const shell::Json& payload) { post(cmd, payload.dump()); }

  // Posts and waits for that call's answer; calls are answered in the order
  // they are posted only when each waits like this.
  shell::test::PageAnswer ask(const std::string& cmd, const std::string& payload_text) {
    const std::size_t before = main_->answers().size();
    post(cmd, payload_text);
    if (!main_->wait_for_answers(before + 1, kDeadline)) {
      ADD_FAILURE() << cmd << " got no answer";
      return {false, "no answer"};
    }
    return main_->answers()[before];
  }
  shell::test::PageAnswer ask(const std::string& cmd, const shell::Json& payload) {
    return ask(cmd, payload.dump());
  }

  // Every event the main page was given, in order.
  std::vector<shell::Json> page_events() const { return main_->dispatched_events(); }

  // Runs the main loop until pred holds for the page's events; false at the
  // deadline.
  bool wait_for_events(const std::function<bool(const std::vector<shell::Json>&)>& pred) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
      backend_->run_pending();
      if (pred(page_events())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  static std::vector<shell::Json> statuses(const std::vector<shell::Json>& events,
                                           const std::string& id) {
    std::vector<shell::Json> out;
    for (const auto& e : events) {
      if (e.value("event", "") == "irc-status" && e.at("payload").value("id", "") == id) {
        out.push_back(e.at("payload"));
      }
    }
    return out;
  }
  bool wait_for_status(const std::string& id, const std::string& status) {
    return wait_for_events([&](const std::vector<shell::Json>& events) {
      for (const auto& s : statuses(events, id)) {
        if (s.value("status", "") == status) return true;
      }
      return false;
    });
  }
  bool wait_for_line(const std::string& id, const std::string& fragment) {
    return wait_for_events([&](const std::vector<shell::Json>& events) {
      for (const auto& e : events) {
        if (e.value("event", "") == "irc-line" && e.at("payload").value("id", "") == id &&
            e.at("payload").value("line", "").find(fragment) != std::string::npos) {
          return true;
        }
      }
      return false;
    });
  }
};

}  // namespace kestu::host::testing
