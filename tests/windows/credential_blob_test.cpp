#include "irc/vault/credential_blob.h"

#include <gtest/gtest.h>

namespace kestu::irc::vault {
namespace {

TEST(CredentialTargetName, AccountDotService) {
  EXPECT_EQ(credential_target_name("kestu-irc", "rede7"), "rede7.kestu-irc");
}

TEST(SecretBlob, Utf16LittleEndianWithoutTerminator) {
  const std::vector<std::uint8_t> expected{'a', 0, 0xE7, 0, 0x3D, 0xD8, 0x00, 0xDE};
  EXPECT_EQ(secret_blob("a\xC3\xA7\xF0\x9F\x98\x80").value(), expected);
  EXPECT_EQ(secret_of_blob(expected).value(), "a\xC3\xA7\xF0\x9F\x98\x80");
  // The empty text is an empty blob, and back.
  EXPECT_TRUE(secret_blob("").value().empty());
  EXPECT_EQ(secret_of_blob({}).value(), "");
}

TEST(SecretBlob, LimitIsCountedInCodeUnits) {
  EXPECT_EQ(secret_blob(std::string(1280, 'x')).value().size(), 2560u);
  EXPECT_FALSE(secret_blob(std::string(1281, 'x')));
  // 640 characters beyond the BMP take two units each: exactly the limit.
  std::string astral;
  for (int i = 0; i < 640; ++i) astral += "\xF0\x9F\x98\x80";
  EXPECT_TRUE(secret_blob(astral));
  EXPECT_FALSE(secret_blob(astral + "x"));
  EXPECT_FALSE(secret_blob("\xFF"));
}

TEST(SecretBlob, UnreadableBlobsFail) {
  const std::vector<std::vector<std::uint8_t>> cases{
      {'a', 0, 'b'},         // odd length
      {0x00, 0xD8},          // a high surrogate alone
      {0x00, 0xDC, 'a', 0},  // a low surrogate first
      {0x3D, 0xD8, 'a', 0},  // a high surrogate before a plain unit
  };
  for (const auto& blob : cases) EXPECT_FALSE(secret_of_blob(blob)) << blob.size();
}

}  // namespace
}  // namespace kestu::irc::vault
