/*
 * Exercises the path from irc_send and irc_close through a connection registry into an outgoing
 * queue, with no socket involved. The fixture registers one sender as "net" and keeps the matching
 * receiver, so a test sends by id and then drains the queue to see the exact bytes and their
 * order. The last two tests use the registry and the queue on their own, for the id rule, the
 * connection limit and the moment a queue counts as closed.
 */
#include "irc/send.h"

#include <gtest/gtest.h>

namespace kestu::irc {
namespace {

class SendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto [sender, receiver] = make_outgoing_queue();
    receiver_ = std::move(receiver);
    ASSERT_TRUE(irc_.insert("net", std::move(sender)).ok());
  }
  // Everything queued so far, a close as "<close>".
  std::vector<std::string> drain() {
    // Stops at Empty as well as at Closed, and takes the items out, so a second call sees just
    // what was queued since.
    std::vector<std::string> out;
    IrcOutgoing item;
    while (receiver_.try_take(item) == OutgoingReceiver::Take::Item) {
      out.push_back(item.kind == IrcOutgoing::Kind::Line ? item.line : "<close>");
    }
    return out;
  }
  Irc irc_;
  OutgoingReceiver receiver_;
};

TEST_F(SendTest, QueuesPreparedLines) {
  const std::string ascii600(600, 'a');
  // The 510-byte cut falls inside the two-byte character (bytes 510 and 511), so the whole
  // character goes and 509 bytes remain.
  const std::string two_byte_tail = std::string(509, 'b') + "\u00e9";  // 511 bytes
  struct Case {
    std::string line;
    std::string queued;
  } cases[] = {
      {"JOIN #kestu", "JOIN #kestu\r\n"},
      {"PRIVMSG #a :x\r\nQUIT", "PRIVMSG #a :xQUIT\r\n"},
      {std::string("a\0b", 3), "ab\r\n"},
      {" word ", " word \r\n"},
      {ascii600, std::string(510, 'a') + "\r\n"},
      {two_byte_tail, std::string(509, 'b') + "\r\n"},
      {std::string(510, 'c'), std::string(510, 'c') + "\r\n"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(irc_send(irc_, "net", c.line).ok());
    EXPECT_EQ(drain(), std::vector<std::string>{c.queued});
  }
  // The prepared line is without its CR LF: 510 bytes plus those two make the 512 of a full IRC
  // line.
  EXPECT_EQ(prepare_irc_line(std::string(600, 'a')).size(), 510u);
}

TEST_F(SendTest, Failures) {
  // The explicit length keeps the leading NUL, which would otherwise end the string at once. The
  // last line is made of non-ASCII spaces.
  for (const std::string& line : {std::string(""), std::string(" \t "), std::string("\0\r\n", 3),
                                  std::string("\u3000\u00a0")}) {
    EXPECT_EQ(irc_send(irc_, "net", line).error(), "linha vazia");
    // judged before the registry
    EXPECT_EQ(irc_send(irc_, "absent", line).error(), "linha vazia");
  }
  EXPECT_EQ(irc_send(irc_, "absent", "PING").error(), "conexão não encontrada");
  EXPECT_EQ(irc_send(irc_, "NET", "PING").error(), "conexão não encontrada");
  EXPECT_EQ(irc_send(irc_, "bad id!", "PING").error(), "conexão não encontrada");
  EXPECT_TRUE(drain().empty());

  receiver_ = OutgoingReceiver();  // the connection's reader is gone, the entry is not
  EXPECT_EQ(irc_send(irc_, "net", "PING").error(), "conexão fechada");
  EXPECT_TRUE(irc_close(irc_, "net").ok());
}

TEST_F(SendTest, CloseQueuesInOrderAndNeverRemoves) {
  ASSERT_TRUE(irc_send(irc_, "net", "QUIT").ok());
  EXPECT_TRUE(irc_close(irc_, "net").ok());
  EXPECT_TRUE(irc_close(irc_, "net").ok());
  EXPECT_TRUE(irc_close(irc_, "absent").ok());
  EXPECT_TRUE(irc_.contains("net"));
  EXPECT_EQ(drain(), (std::vector<std::string>{"QUIT\r\n", "<close>", "<close>"}));
}

TEST(Registry, IdRuleDuplicatesAndLimit) {
  const std::string id64(64, 'a');
  for (const std::string& id : {id64, std::string("A-z_0.9")}) EXPECT_TRUE(validate_id(id).ok());
  for (const std::string& id : {id64 + "a", std::string(""), std::string("a b"),
                                std::string("a\u00e7"), std::string("a:b")}) {
    EXPECT_EQ(validate_id(id).error(), "id inválido") << id;
  }

  Irc irc;
  std::vector<OutgoingReceiver> receivers;
  for (int i = 0; i < 8; ++i) {
    auto [s, r] = make_outgoing_queue();
    receivers.push_back(std::move(r));
    ASSERT_TRUE(irc.insert("c" + std::to_string(i), std::move(s)).ok());
  }
  auto [s, r] = make_outgoing_queue();
  // With eight entries, "c3" is a duplicate, while "C3" is a new id because case counts, and so it
  // meets the limit. Removing "c3" makes room for it.
  EXPECT_EQ(irc.insert("c3", s).error(), "conexão já existe");  // before the limit
  EXPECT_EQ(irc.insert("C3", s).error(), "limite de conexões atingido");
  irc.remove("c3");
  EXPECT_TRUE(irc.insert("C3", s).ok());
  EXPECT_EQ(irc.size(), 8u);
}

TEST(OutgoingQueue, ClosedOnlyWhenEmptyAndNoSenderLeft) {
  auto [sender, receiver] = make_outgoing_queue();
  IrcOutgoing item;
  EXPECT_EQ(receiver.try_take(item), OutgoingReceiver::Take::Empty);
  ASSERT_TRUE(sender.send(IrcOutgoing::Line("a\r\n")));
  // Drops the last sender while one item is still queued: the item comes out first, and Closed
  // follows.
  sender = OutgoingSender();
  EXPECT_EQ(receiver.try_take(item), OutgoingReceiver::Take::Item);
  EXPECT_EQ(item.line, "a\r\n");
  EXPECT_EQ(receiver.try_take(item), OutgoingReceiver::Take::Closed);
}

}  // namespace
}  // namespace kestu::irc
