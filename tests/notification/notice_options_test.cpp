// The page's notification options and close lists, checked before the bus.
#include "shell/facilities/notification/notice_options.h"

#include <gtest/gtest.h>

namespace kestu::shell::notification {
namespace {

// Handed to the parser only so that its errors can name the command; the expected texts below
// repeat it.
constexpr const char* kKey = "plugin:notification|notify";

TEST(NoticeOptions, Cases) {
  struct Case {
    const char* options;
    const char* error;  // nullptr: accepted
    const char* title;
    const char* body;
    const char* icon;
  };
  // A missing or null field reads as empty text, while a value of another type is an error that
  // names the field. Unknown keys such as "silent" and "tag" are ignored. When an "options" object
  // is present it wins over the outer fields, so "inner" is taken and not "outer".
  const Case cases[] = {
      {R"({"title":"t","body":"b"})", nullptr, "t", "b", ""},
      {R"({"title":"t","silent":true,"tag":"x","data":{"a":1}})", nullptr, "t", "", ""},
      {R"({"title":null,"body":null,"icon":null})", nullptr, "", "", ""},
      {R"({})", nullptr, "", "", ""},
      {R"({"options":{"title":"inner"},"title":"outer"})", nullptr, "inner", "", ""},
      {R"({"title":"t","icon":"mail-unread"})", nullptr, "t", "", "mail-unread"},
      // Addresses and paths are no icon names: the program's image instead.
      {R"({"title":"t","icon":"/icon-128.png"})", nullptr, "t", "", ""},
      {R"({"title":"t","icon":"file:///etc/passwd"})", nullptr, "t", "", ""},
      {R"({"title":"t","icon":"../x"})", nullptr, "t", "", ""},
      {R"({"title":"t","icon":".hidden"})", nullptr, "t", "", ""},
      {R"({"title":1})",
       "invalid args `title` for command `plugin:notification|notify`: expected a text"},
      {R"({"title":"t","body":["b"]})",
       "invalid args `body` for command `plugin:notification|notify`: expected a text"},
      {R"({"title":"t","icon":{"src":"x"}})",
       "invalid args `icon` for command `plugin:notification|notify`: expected a text"},
      {R"("just a text")",
       "invalid args `options` for command `plugin:notification|notify`: expected an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    auto notice = notice_from_options(options_of(Json::parse(c.options)), kKey);
    if (c.error) {
      ASSERT_FALSE(notice.ok());
      EXPECT_EQ(notice.error(), c.error);
      // The title, body and icon of a rejected case are null pointers, so the comparisons below
      // must not be reached.
      continue;
    }
    ASSERT_TRUE(notice.ok()) << notice.error();
    EXPECT_EQ(notice->title, c.title);
    EXPECT_EQ(notice->body, c.body);
    EXPECT_EQ(notice->icon_name, c.icon);
  }
}

TEST(NoticeOptions, CloseLists) {
  struct Case {
    const char* payload;
    bool ok;
    // Nullopt stands for a payload without a list, which is kept apart from a list that is present
    // but empty.
    std::optional<std::vector<NoticeId>> ids;
  };
  // An id is a whole number from 1 to 4294967295, the largest 32-bit value: 0, -1, 1.5 and
  // 4294967296 are refused. An entry may be the bare number or an object with an "id", so
  // [3,{"id":7}] gives 3 and 7.
  const Case cases[] = {
      {R"({})", true, std::nullopt},
      {R"({"notifications":null})", true, std::nullopt},
      {R"({"notifications":[]})", true, std::vector<NoticeId>{}},
      {R"({"notifications":[3,{"id":7}]})", true, std::vector<NoticeId>{3, 7}},
      {R"({"notifications":[4294967295]})", true, std::vector<NoticeId>{4294967295u}},
      {R"({"notifications":[0]})", false},
      {R"({"notifications":[-1]})", false},
      {R"({"notifications":[4294967296]})", false},
      {R"({"notifications":[1.5]})", false},
      {R"({"notifications":["1"]})", false},
      {R"({"notifications":[{"ident":1}]})", false},
      {R"({"notifications":5})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    auto ids = ids_from_payload(Json::parse(c.payload), "plugin:notification|cancel");
    // Stops the test on a mismatch, because the code below reads either the error or the value
    // according to c.ok.
    ASSERT_EQ(ids.ok(), c.ok);
    if (!c.ok) {
      // Every refused shape gives this same text, whichever entry was wrong.
      EXPECT_EQ(ids.error(),
                "invalid args `notifications` for command `plugin:notification|cancel`: expected "
                "a list of ids");
      continue;
    }
    EXPECT_EQ(*ids, c.ids);
  }
}

}  // namespace
}  // namespace kestu::shell::notification
