/*
 * Tests the autostart entry against an in-memory registry: how the command line is built, how the
 * approval mark is read, and how enabling, disabling and querying behave across the machine and
 * user roots. The fixture keeps one registry per test, and each step builds a fresh entry object
 * over it, so state passes between steps through the registry. Tests that need several starting
 * states make their own registries.
 */
#include "shell/facilities/autostart/run_key_entry.h"

#include <gtest/gtest.h>

#include "windows/memory_registry.h"

namespace kestu::shell::autostart {
namespace {

using windows::kRegBinary;
using windows::kRegDword;
using windows::MemoryRegistry;
using windows::RegistryRoot;
using windows::RegistryValue;

constexpr const char* kExe = "C:\\Program Files\\Kestu\\kestu.exe";
// The path holds a space, so the executable has to be quoted to stay one argument.
constexpr const char* kCommand = "\"C:\\Program Files\\Kestu\\kestu.exe\" --oculto";

// Twelve bytes of which only the first varies, since that is the byte the tests expect to decide.
RegistryValue approval(std::uint8_t first) {
  return {kRegBinary, {first, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
}

class RunKeyEntryTest : public testing::Test {
 protected:
  RunKeyEntry entry() { return RunKeyEntry(registry_, "Kestu", kCommand); }
  // Reads the registry directly instead of asking RunKeyEntry, so what was stored is checked apart
  // from what is_enabled reports. An empty optional means that root has no such value.
  std::optional<RegistryValue> run_value(RegistryRoot root) const {
    return registry_.get(root, kRunKey, "Kestu");
  }

  MemoryRegistry registry_;
};

TEST(RunCommand, QuotedExecutableThenArguments) {
  EXPECT_EQ(run_command(kExe, {"--oculto"}), kCommand);
  EXPECT_EQ(run_command("C:\\k.exe", {}), "\"C:\\k.exe\"");
  // Each argument is tried alone behind the executable x. The executable is quoted even when it
  // needs no quotes, while an argument gets them only when it is empty or holds a space, a tab or
  // a quote.
  const struct {
    const char* arg;
    const char* quoted;
  } cases[] = {
      {"--oculto", "--oculto"},
      {"C:\\a\\b", "C:\\a\\b"},  // backslashes alone stay as they are
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"a\tb", "\"a\tb\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},  // a\"b: the backslash doubled, the quote escaped
      {"C:\\dir with space\\", "\"C:\\dir with space\\\\\""},  // doubled before the closing quote
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run_command("x", {c.arg}), std::string("\"x\" ") + c.quoted) << c.arg;
  }
}

TEST(SwitchedOff, OddFirstByteOfABinaryValue) {
  // Only the lowest bit counts: 0x02 and 0x06 are even and leave the entry on, 0x03 and 0x07 are
  // odd and switch it off.
  EXPECT_FALSE(switched_off_by(approval(0x02)));
  EXPECT_FALSE(switched_off_by(approval(0x06)));
  EXPECT_TRUE(switched_off_by(approval(0x03)));
  EXPECT_TRUE(switched_off_by(approval(0x07)));
  // An empty binary has no first byte to read and counts as not switched off.
  EXPECT_FALSE(switched_off_by({kRegBinary, {}}));
  // The first byte is odd, but the type is not binary, so it is no mark.
  EXPECT_FALSE(switched_off_by({kRegDword, {3, 0, 0, 0}}));
}

TEST_F(RunKeyEntryTest, EnableWritesTheMachineRootOnce) {
  // An empty registry is a plain "no" and not an error, which is why value() can be taken here.
  ASSERT_EQ(entry().is_enabled().value(), false);
  ASSERT_TRUE(entry().enable());
  // A second enable must succeed and still leave a single value, as the count below checks.
  ASSERT_TRUE(entry().enable());
  EXPECT_EQ(run_value(RegistryRoot::LocalMachine), windows::string_value(kCommand));
  EXPECT_EQ(registry_.value_count(RegistryRoot::LocalMachine), 1u);
  EXPECT_EQ(registry_.value_count(RegistryRoot::CurrentUser), 0u);
  EXPECT_EQ(entry().is_enabled().value(), true);

  ASSERT_TRUE(entry().disable());
  EXPECT_FALSE(run_value(RegistryRoot::LocalMachine));
  EXPECT_EQ(entry().is_enabled().value(), false);
  ASSERT_TRUE(entry().disable());  // nothing left to remove
}

TEST_F(RunKeyEntryTest, DeniedMachineRootFallsBackToTheUser) {
  // The key exists before writes are denied, so enable meets a refusal on a key that is there.
  registry_.add_key(RegistryRoot::LocalMachine, kRunKey);
  registry_.deny_writes(RegistryRoot::LocalMachine);
  ASSERT_TRUE(entry().enable());
  EXPECT_FALSE(run_value(RegistryRoot::LocalMachine));
  EXPECT_EQ(run_value(RegistryRoot::CurrentUser), windows::string_value(kCommand));
  EXPECT_EQ(entry().is_enabled().value(), true);
  // The machine's key is not touched on the way out either.
  ASSERT_TRUE(entry().disable());
  EXPECT_FALSE(run_value(RegistryRoot::CurrentUser));
}

TEST_F(RunKeyEntryTest, OtherFailuresDoNotFallBack) {
  // Unlike denied writes, a broken root is an error to report: enable names the full key and
  // writes nothing under the user's root.
  registry_.break_root(RegistryRoot::LocalMachine);
  auto enabled = entry().enable();
  ASSERT_FALSE(enabled);
  EXPECT_NE(
      enabled.error().find("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"),
      std::string::npos)
      << enabled.error();
  EXPECT_EQ(registry_.value_count(RegistryRoot::CurrentUser), 0u);
  // This tests the result itself, not the bool inside it: the query fails instead of answering
  // "not enabled".
  EXPECT_FALSE(entry().is_enabled());
  EXPECT_FALSE(entry().disable());
}

TEST_F(RunKeyEntryTest, AnEntryUnderEitherRootCountsUnlessSwitchedOff) {
  // All four pairings are tried, because a mark under one root also governs an entry under the
  // other.
  for (auto entry_root : {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser}) {
    for (auto approval_root : {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser}) {
      // A fresh registry for each pairing keeps values from an earlier pass out of this one.
      MemoryRegistry registry;
      RunKeyEntry entry(registry, "Kestu", kCommand);
      // The name differs in case and the command is not kCommand, yet the entry must count as
      // enabled.
      registry.put(entry_root, kRunKey, "kestu", *windows::string_value("\"C:\\old.exe\""));
      EXPECT_EQ(entry.is_enabled().value(), true);
      registry.put(approval_root, kStartupApprovedRunKey, "Kestu", approval(0x02));
      EXPECT_EQ(entry.is_enabled().value(), true);
      registry.put(approval_root, kStartupApprovedRunKey, "Kestu", approval(0x03));
      EXPECT_EQ(entry.is_enabled().value(), false);
      // Switching on again takes the mark back.
      ASSERT_TRUE(entry.enable());
      EXPECT_EQ(entry.is_enabled().value(), true);
      EXPECT_FALSE(registry.get(approval_root, kStartupApprovedRunKey, "Kestu"));
    }
  }
}

TEST_F(RunKeyEntryTest, AMarkWithoutAnEntryIsNoEntry) {
  // 0x02 is a mark that leaves an entry on, but with no Run value there is nothing to start.
  registry_.put(RegistryRoot::CurrentUser, kStartupApprovedRunKey, "Kestu", approval(0x02));
  EXPECT_EQ(entry().is_enabled().value(), false);
}

TEST_F(RunKeyEntryTest, DisableRemovesBothRootsAndReportsWhatStays) {
  registry_.put(RegistryRoot::LocalMachine, kRunKey, "Kestu", *windows::string_value(kCommand));
  registry_.put(RegistryRoot::CurrentUser, kRunKey, "Kestu", *windows::string_value(kCommand));
  registry_.put(RegistryRoot::CurrentUser, kRunKey, "Outro", *windows::string_value("x"));
  registry_.deny_writes(RegistryRoot::LocalMachine);
  auto refused = entry().disable();
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("cannot remove"), std::string::npos) << refused.error();
  EXPECT_TRUE(run_value(RegistryRoot::LocalMachine));

  // The same three values without the denial, so disable can succeed and clear both roots.
  MemoryRegistry open;
  open.put(RegistryRoot::LocalMachine, kRunKey, "Kestu", *windows::string_value(kCommand));
  open.put(RegistryRoot::CurrentUser, kRunKey, "Kestu", *windows::string_value(kCommand));
  open.put(RegistryRoot::CurrentUser, kRunKey, "Outro", *windows::string_value("x"));
  ASSERT_TRUE(RunKeyEntry(open, "Kestu", kCommand).disable());
  EXPECT_EQ(open.value_count(RegistryRoot::LocalMachine), 0u);
  EXPECT_EQ(open.value_count(RegistryRoot::CurrentUser), 1u);  // another program's entry stays
}

}  // namespace
}  // namespace kestu::shell::autostart
