/*
 * Checks the conversions between registry bytes and numbers or text, and the in-memory registry
 * that stands behind the same open_key interface as the system's. Keys get into a MemoryRegistry
 * through put, add_key or an opening for writing; open_key then reports an outcome, and its key
 * may be used only after Opened. Each test builds its own registry, so no state passes between
 * them.
 */
#include "windows/registry.h"

#include <gtest/gtest.h>

#include "windows/memory_registry.h"

namespace kestu::windows {
namespace {

using Outcome = KeyOpening::Outcome;

// Both the type and a length of exactly four bytes are required, and the type picks the byte
// order: 78 56 34 12 as a plain dword and 12 34 56 78 as a big-endian one are both 0x12345678.
// Four bytes under another type give no number.
TEST(RegistryValue, DwordOnlyFromFourBytesOfADwordType) {
  const struct {
    RegistryValue value;
    std::optional<std::uint32_t> number;
  } cases[] = {
      {{kRegDword, {0x01, 0x00, 0x00, 0x00}}, 1},
      {{kRegDword, {0x78, 0x56, 0x34, 0x12}}, 0x12345678},
      {{kRegDwordBigEndian, {0x00, 0x00, 0x00, 0x01}}, 1},
      {{kRegDwordBigEndian, {0x12, 0x34, 0x56, 0x78}}, 0x12345678},
      {{kRegDword, {0x01, 0x00, 0x00}}, std::nullopt},
      {{kRegDword, {0x01, 0x00, 0x00, 0x00, 0x00}}, std::nullopt},
      {{kRegQword, {0x01, 0, 0, 0, 0, 0, 0, 0}}, std::nullopt},
      {{kRegQword, {0x01, 0, 0, 0}}, std::nullopt},
      {{kRegBinary, {0x01, 0, 0, 0}}, std::nullopt},
      {{kRegString, {0x31, 0x00, 0x00, 0x00}}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dword_of(c.value), c.number) << "type " << c.value.type;
  }
}

// The nine characters and the terminator take two bytes each, 20 in all. The UTF-8 pair C3 A9
// becomes the one unit 0x00E9, stored low byte first. Text that is not UTF-8 gives no value.
TEST(RegistryValue, StringIsUtf16WithTerminator) {
  const auto value = string_value("\"C:\\K\xC3\xA9\" x");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, kRegString);
  const std::vector<std::uint8_t> expected{'"',  0, 'C', 0, ':', 0, '\\', 0, 'K', 0,
                                           0xE9, 0, '"', 0, ' ', 0, 'x',  0, 0,   0};
  EXPECT_EQ(value->data, expected);
  EXPECT_FALSE(string_value("\xFF"));
}

TEST(MemoryRegistry, KeysAndNamesIgnoreAsciiCase) {
  MemoryRegistry registry;
  // put makes the key and the value in one step, without an opening for writing.
  registry.put(RegistryRoot::CurrentUser, "Software\\Kestu", "Valor", {kRegDword, {1, 0, 0, 0}});
  auto opening = registry.open_key(RegistryRoot::CurrentUser, "SOFTWARE\\kestu", KeyAccess::Read);
  ASSERT_EQ(opening.outcome, Outcome::Opened);
  auto value = opening.key->value("VALOR");
  ASSERT_TRUE(value);
  // Two layers: the outer result tells whether the read worked, the inner optional whether the
  // value exists. That is why the value below is reached with two dereferences.
  ASSERT_TRUE(value->has_value());
  EXPECT_EQ(**value, (RegistryValue{kRegDword, {1, 0, 0, 0}}));
  EXPECT_EQ(opening.key->value("outro")->has_value(), false);
  // The other root is another tree.
  EXPECT_EQ(
      registry.open_key(RegistryRoot::LocalMachine, "Software\\Kestu", KeyAccess::Read).outcome,
      Outcome::NotFound);
}

TEST(MemoryRegistry, WritingCreatesTheKeyReadingDoesNot) {
  MemoryRegistry registry;
  // Has to run before the opening for writing, which creates the key. A read that finds nothing
  // returns no key pointer and must not create the key.
  auto read = registry.open_key(RegistryRoot::CurrentUser, "A\\B", KeyAccess::Read);
  EXPECT_EQ(read.outcome, Outcome::NotFound);
  EXPECT_FALSE(read.key);
  auto write = registry.open_key(RegistryRoot::CurrentUser, "A\\B", KeyAccess::Write);
  ASSERT_EQ(write.outcome, Outcome::Opened);
  ASSERT_TRUE(write.key->set_value("v", *string_value("x")));
  ASSERT_TRUE(write.key->delete_value("v"));
  ASSERT_TRUE(write.key->delete_value("v"));  // missing is fine
  // The key outlives its last value, and it is found under a different case.
  EXPECT_EQ(registry.open_key(RegistryRoot::CurrentUser, "a\\b", KeyAccess::Read).outcome,
            Outcome::Opened);
  // A key opened for reading refuses changes.
  auto reader = registry.open_key(RegistryRoot::CurrentUser, "A\\B", KeyAccess::Read);
  // The refusal comes from the access this handle was opened with; the same key accepted changes
  // through the handle opened for writing.
  EXPECT_FALSE(reader.key->set_value("v", *string_value("x")));
  EXPECT_FALSE(reader.key->delete_value("v"));
}

TEST(MemoryRegistry, RefusalsAreReportedAsSuch) {
  MemoryRegistry registry;
  // The key exists beforehand, so the refused write below cannot be mistaken for a missing key.
  registry.add_key(RegistryRoot::LocalMachine, "K");
  // Covers writing under the whole root, while reading goes on working.
  registry.deny_writes(RegistryRoot::LocalMachine);
  EXPECT_EQ(registry.open_key(RegistryRoot::LocalMachine, "K", KeyAccess::Read).outcome,
            Outcome::Opened);
  auto denied = registry.open_key(RegistryRoot::LocalMachine, "K", KeyAccess::Write);
  EXPECT_EQ(denied.outcome, Outcome::AccessDenied);
  EXPECT_FALSE(denied.key);
  // After this even a read fails, with an error text. "K" was never added under this root, so
  // Failed takes precedence over NotFound.
  registry.break_root(RegistryRoot::CurrentUser);
  auto broken = registry.open_key(RegistryRoot::CurrentUser, "K", KeyAccess::Read);
  EXPECT_EQ(broken.outcome, Outcome::Failed);
  EXPECT_FALSE(broken.error.empty());
}

}  // namespace
}  // namespace kestu::windows
