// Cuts the received byte stream into IRC lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestu::irc {

class LineFramer {
 public:
  // Longest line delivered: bytes before the LF, a trailing CR counted.
  static constexpr std::size_t kMaxLineBytes = 8192;

  // Frames one read. For each line completed by these bytes, in order, calls
  // on_line with its bytes (the LF and one trailing CR removed; never empty).
  // A partial line and the discard state carry over to the next call.
  template <class OnLine>
  void feed(std::string_view bytes, OnLine&& on_line);

 private:
  std::string pending_;
  bool discarding_ = false;
};

template <class OnLine>
void LineFramer::feed(std::string_view bytes, OnLine&& on_line) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t lf = bytes.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    if (!discarding_) {
      const std::size_t room = kMaxLineBytes - pending_.size();
      const std::size_t take = end - pos;
      if (take > room) {
        // Over-long: the whole line is lost, up to its LF.
        discarding_ = true;
        pending_.clear();
      } else {
        pending_.append(bytes.data() + pos, take);
      }
    }
    if (lf == std::string_view::npos) return;
    if (discarding_) {
      discarding_ = false;
    } else {
      std::string_view line = pending_;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!line.empty()) on_line(line);
    }
    pending_.clear();  // keeps its storage for the next line
    pos = lf + 1;
  }
}

}  // namespace kestu::irc
