// The host on the test backend, with what the deep-link tests look at: the
// queue, window "main" and the "deep-link" events its page received.
#pragma once

#include <string>
#include <vector>

#include "host_fixture.h"
#include "main/deep_link_intake.h"

namespace kestu::host::testing {

class DeepLinkFixture : public HostFixture {
 protected:
  // Starts the host and forgets what set-up sent, so each test counts its own.
  void start_clean(std::vector<std::string> args = {"/usr/bin/kestu"}) {
    start(std::move(args));
    backend_->run_pending();
    main_->clear_records();
  }

  std::vector<std::string> queued() {
    auto* links = app().state<DeepLinks>();
    std::lock_guard lock(links->mutex);
    return links->links;
  }

  // "deep-link" events the page of "main" received so far (after the loop turns).
  int deep_link_events() {
    backend_->run_pending();
    int count = 0;
    for (const auto& event : main_->dispatched_events()) {
      if (event.value("event", "") == "deep-link") {
        EXPECT_TRUE(event["payload"].is_null());
        ++count;
      }
    }
    return count;
  }

  // What the page's take_deep_links answers now.
  shell::Json take() {
    answers_.clear();
    EXPECT_TRUE(dispatch("take_deep_links"));
    EXPECT_EQ(answers_.size(), 1u);
    if (answers_.empty()) return nullptr;
    EXPECT_TRUE(answers_[0].ok);
    return answers_[0].value;
  }

  void hide() {
    ASSERT_TRUE(main_->hide());
    ASSERT_FALSE(*main_->is_visible());
  }

  bool visible() { return *main_->is_visible(); }

  // The links of a payload as a later launch's facility sends them.
  void deliver(const std::vector<std::string>& links) {
    on_new_deep_links(app(), shell::Json(links).dump());
  }
};

// As many distinct accepted links as the queue holds.
inline std::vector<std::string> full_queue_links() {
  std::vector<std::string> links;
  for (std::size_t i = 0; i < MAX_DEEP_LINKS; ++i) {
    links.push_back("kestuapp://convite/" + std::to_string(i));
  }
  return links;
}

// "https://<public web host>" with every ASCII letter in capitals.
inline std::string upper_origin() {
  std::string text = public_web_origin();
  for (auto& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace kestu::host::testing
