// Reads arbitrary bytes as a shell command's payload (a JSON value when it
// parses, else a bytes payload) with every argument reader the command
// groups share: a reader either gives a value and leaves the call
// unanswered, or gives nothing and has rejected it with a text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/commands/command_args.h"

namespace {

using namespace kestu::shell;
using namespace kestu::shell::commands;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

struct Answers {
  int count = 0;
  bool ok = false;
  Json value;
};

// A fresh call on the same payload, with its answers recorded in answers.
Invoke call_on(const Payload& payload, Answers& answers) {
  Invoke call;
  call.name = "plugin:fuzz|reader";
  call.payload = payload;
  call.reply = Reply([&answers](bool ok, Json value) {
    ++answers.count;
    answers.ok = ok;
    answers.value = std::move(value);
  });
  return call;
}

template <class Read>
void check_reader(const Payload& payload, std::string_view key, Read read) {
  Answers answers;
  {
    Invoke call = call_on(payload, answers);
    const auto value = read(call, key);
    if (value.has_value() == call.reply.answered())
      die("a reader that " + std::string(value ? "answered and gave a value" : "gave nothing unanswered"));
    if (!value) {
      if (answers.count != 1 || answers.ok || !answers.value.is_string()) die("a rejection that is not one text");
      const std::string head = "invalid args `" + std::string(key) + "` for command `" + call.name + "`: ";
      if (!answers.value.get_ref<const std::string&>().starts_with(head)) die("a rejection of another form");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Payload payload;
  if (auto parsed = Json::parse(input, nullptr, /*allow_exceptions=*/false); !parsed.is_discarded()) {
    payload = std::move(parsed);
  } else {
    payload = Bytes(input.begin(), input.end());
  }
  for (std::string_view key : {"x", "y", "path", "paths", "rid", "width", "height", "rgba", "bytes", "ext", "event"}) {
    check_reader(payload, key, int_argument);
    check_reader(payload, key, coordinate_argument);
    check_reader(payload, key, string_argument);
    check_reader(payload, key, string_list_argument);
    check_reader(payload, key, optional_string_argument);
    for (RawPayload raw : {RawPayload::Refused, RawPayload::TakenWhole}) {
      check_reader(payload, key, [raw](const Invoke& call, std::string_view k) {
        auto bytes = bytes_argument(call, k, 64, raw);
        if (bytes && bytes->size() > 64) die("more bytes than allowed");
        return bytes;
      });
    }
  }
  return 0;
}
