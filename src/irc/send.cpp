#include "irc/send.h"

#include "irc/utf8.h"

namespace kestu::irc {

std::string prepare_irc_line(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    // Removing them keeps one call one line: no command can be smuggled after a CR or LF.
    if (c != '\0' && c != '\r' && c != '\n') out.push_back(c);
  }
  if (out.size() > kMaxSentLineBytes) {
    std::size_t cut = kMaxSentLineBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  return out;
}

Status irc_send(Irc& irc, const std::string& id, std::string_view line) {
  std::string prepared = prepare_irc_line(line);
  if (trim_unicode_white_space(prepared).empty()) return fail(kEmptyLine);
  prepared += "\r\n";
  switch (irc.queue(id, IrcOutgoing::Line(std::move(prepared)))) {
    case Irc::Queued::Yes:
      return {};
    case Irc::Queued::NotFound:
      return fail(kConnectionNotFound);
    case Irc::Queued::ReceiverGone:
      return fail(kConnectionClosed);
  }
  return {};
}

Status irc_close(Irc& irc, const std::string& id) {
  (void)irc.queue(id, IrcOutgoing::Close());  // absent id or gone receiver: nothing to do
  return {};
}

}  // namespace kestu::irc
