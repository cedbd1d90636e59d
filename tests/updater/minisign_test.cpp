/*
 * Checks the reading and verifying of minisign keys and signatures, from strict base64 up to files
 * signed by the real tool. The parser tests use made-up bytes, because they judge only the shape
 * of a file. The fixture's tests create keys in a scratch folder, sign a small file and then
 * change one input at a time to see verification fail. They are skipped where the tools are not
 * installed.
 */
#include "shell/facilities/updater/minisign.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "update_peers.h"

namespace kestu::shell::updater {
namespace {

using testing::base64;

// The release key in config/update-key.pub.b64.
constexpr const char* kShippedKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgN0VDQUI3NzdFQTUzRkZCQgpSV1M3LzFQcWQ3ZktmdX"
    "k5WUNmLzdTOUVYeEhwOURORDl3NEVHTFhxeWM4WmZYMXlTT3g3SHgwZgo=";

// Base64 can spell the same bytes in several ways when bits are left over. In "TWE=" the E is
// 000100 and its two spare low bits are zero; in "TWF=" the F is 000101, so a spare bit is set and
// the strict form refuses it.
TEST(Base64, OnlyTheCanonicalFormDecodes) {
  EXPECT_EQ(decode_base64(""), std::vector<std::uint8_t>{});
  EXPECT_EQ(decode_base64("TWE="), (std::vector<std::uint8_t>{'M', 'a'}));
  EXPECT_EQ(decode_base64("TWFu"), (std::vector<std::uint8_t>{'M', 'a', 'n'}));
  // The last two are "Ma" and "M" with bits set past the data's end.
  for (const char* bad :
       {"TWE", "TW E=", "TWE=\n", "T=E=", "TWE-", "TWE_", "====", "TWFu====", "TWF=", "TR=="})
    EXPECT_FALSE(decode_base64(bad)) << bad;
  // The bridge takes the page's bytes without judging the spare bits.
  EXPECT_EQ(decode_base64("TWF=", Base64SpareBits::Ignored), (std::vector<std::uint8_t>{'M', 'a'}));
  EXPECT_EQ(decode_base64("TR==", Base64SpareBits::Ignored), std::vector<std::uint8_t>{'M'});
}

TEST(MinisignKey, ShippedKeyParses) {
  auto key = minisign::decode_public_key(kShippedKey);
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_EQ(minisign::key_id_text(key->key_id), "7ECAB777EA53FFBB");
}

TEST(MinisignKey, MalformedFilesAreRefused) {
  // A key line of 56 characters holds 42 bytes: two for the algorithm, eight for the key id and 32
  // for the key. Cutting it to 52 characters leaves 39 bytes of valid base64, so it is the length
  // that gets refused.
  const std::string good_line = "RWS7/1Pqd7fKfuy9YCf/7S9EXxHp9DND9w4EGLXqyc8ZfX1ySOx7Hx0f";
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"one line only", good_line + "\n"},
      {"no comment prefix", "minisign public key\n" + good_line + "\n"},
      {"three lines", "untrusted comment: k\n" + good_line + "\nmore\n"},
      {"key too short", "untrusted comment: k\n" + good_line.substr(0, 52) + "\n"},
      {"not an Ed key", "untrusted comment: k\n" + base64("Xd" + std::string(40, 'a')) + "\n"},
  };
  for (const auto& c : cases) EXPECT_FALSE(minisign::parse_public_key_file(c.file).ok()) << c.what;
  EXPECT_FALSE(minisign::decode_public_key("not base64!").ok());
  // Windows line ends and a missing final newline are both accepted.
  EXPECT_TRUE(minisign::parse_public_key_file("untrusted comment: k\r\n" + good_line).ok());
}

TEST(MinisignSignature, MalformedFilesAreRefused) {
  // A signature line is two algorithm bytes, an eight-byte key id and a 64-byte signature, 74 in
  // all. The filler is enough here because parsing does not verify anything.
  const std::string sig = base64("ED" + std::string(72, 's'));
  const std::string global = base64(std::string(64, 'g'));
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"three lines", "untrusted comment: a\n" + sig + "\ntrusted comment: b\n"},
      {"no trusted prefix", "untrusted comment: a\n" + sig + "\ncomment: b\n" + global},
      {"unknown algorithm", "untrusted comment: a\n" + base64("EX" + std::string(72, 's')) +
                                "\ntrusted comment: b\n" + global},
      {"short signature", "untrusted comment: a\n" + base64("ED" + std::string(70, 's')) +
                              "\ntrusted comment: b\n" + global},
      {"short global signature",
       "untrusted comment: a\n" + sig + "\ntrusted comment: b\n" + base64(std::string(63, 'g'))},
  };
  for (const auto& c : cases) EXPECT_FALSE(minisign::parse_signature_file(c.file).ok()) << c.what;
  auto parsed = minisign::parse_signature_file("untrusted comment: a\n" + sig +
                                               "\ntrusted comment: b c\n" + global + "\n");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->trusted_comment, "b c");
  EXPECT_EQ(parsed->algorithm, minisign::Algorithm::Prehashed);
}

// Signatures of the minisign tool itself, in both of its forms.
class MinisignTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = testing::missing_tools(); !why.empty()) GTEST_SKIP() << why;
    folder_ = testing::test_folder("minisign");
    testing::write_file(folder_ / "file", "release bytes\n");
  }

  // This helper and the next dereference their results unchecked, so they are only for output that
  // the tool has just written.
  minisign::PublicKey key_of(const testing::ReleaseKey& key) {
    return *minisign::decode_public_key(key.pubkey_base64());
  }
  minisign::Signature signature_of(const std::string& b64) {
    auto text = *decode_base64(b64);
    return *minisign::parse_signature_file(std::string(text.begin(), text.end()));
  }
  std::vector<std::uint8_t> file_bytes(std::string text = "release bytes\n") {
    return {text.begin(), text.end()};
  }

  testing::fs::path folder_;
};

TEST_F(MinisignTool, BothFormsVerifyAndAnyChangeFails) {
  testing::ReleaseKey key(folder_ / "key");
  ASSERT_TRUE(key.ok());
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    auto sig = signature_of(key.sign(folder_ / "file", "version:0.3.0", legacy));
    EXPECT_EQ(sig.algorithm, legacy ? minisign::Algorithm::Legacy : minisign::Algorithm::Prehashed);
    EXPECT_TRUE(minisign::verify(key_of(key), sig, file_bytes()).ok());
    EXPECT_FALSE(minisign::verify(key_of(key), sig, file_bytes("release bytes!\n")).ok());
    // The file's own signature still matches here. Only the global signature, which also covers
    // the trusted comment, can catch the edited version.
    auto other_comment = sig;
    other_comment.trusted_comment = "version:0.3.1";
    EXPECT_FALSE(minisign::verify(key_of(key), other_comment, file_bytes()).ok());
    // The prehashed form signs a hash of the file and the legacy form signs the file itself, so a
    // signature must not verify once it is relabelled as the other form.
    auto other_algorithm = sig;
    other_algorithm.algorithm =
        legacy ? minisign::Algorithm::Prehashed : minisign::Algorithm::Legacy;
    EXPECT_FALSE(minisign::verify(key_of(key), other_algorithm, file_bytes()).ok());
  }
}

TEST_F(MinisignTool, AnotherKeyIsNamedInTheError) {
  testing::ReleaseKey signer(folder_ / "signer"), configured(folder_ / "configured");
  ASSERT_TRUE(signer.ok() && configured.ok());
  auto sig = signature_of(signer.sign(folder_ / "file", "version:0.3.0"));
  // The key ids differ, and the error has to name the id found in the signature, which tells the
  // reader which key was used to sign.
  auto verified = minisign::verify(key_of(configured), sig, file_bytes());
  ASSERT_FALSE(verified.ok());
  EXPECT_NE(verified.error().find(minisign::key_id_text(sig.key_id)), std::string::npos)
      << verified.error();
  // Same id, other key: the signature itself decides.
  auto impostor = key_of(configured);
  impostor.key_id = sig.key_id;
  EXPECT_FALSE(minisign::verify(impostor, sig, file_bytes()).ok());
}

}  // namespace
}  // namespace kestu::shell::updater
