/*
 * Checks the Z85 text encoding and the invoke keys built on it. Encoding turns every four bytes
 * into five characters and decoding reverses this, so both refuse input of other lengths. The key
 * tests decode a generated key to confirm its form, then check that matching demands the whole
 * key.
 */
#include "shell/z85.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace kestu::shell {
namespace {

TEST(Z85, EncodesTheReferenceVector) {
  const std::vector<std::uint8_t> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(bytes), "HelloWorld");
  auto decoded = z85_decode("HelloWorld");
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(*decoded, bytes);
}

TEST(Z85, RoundTripsEverySizeAndTheExtremes) {
  for (std::size_t size : {0u, 4u, 8u, 16u, 32u, 1024u}) {
    std::vector<std::uint8_t> bytes(size);
    // Since 37 is odd, the pattern takes all 256 byte values before repeating, so the largest size
    // covers each one.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    std::string text = z85_encode(bytes);
    EXPECT_EQ(text.size(), size / 4 * 5);
    auto back = z85_decode(text);
    ASSERT_TRUE(back.ok()) << size;
    EXPECT_EQ(*back, bytes);
  }
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>(4, 0x00)), "00000");
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>(4, 0xFF)), "%nSc0");
}

TEST(Z85, RefusesWhatItCannotEncodeOrDecode) {
  // Five bytes are not a multiple of four; the encoder reports this with an empty text.
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>(5, 1)), "");
  EXPECT_FALSE(z85_decode("Hell").ok());        // not a multiple of 5
  EXPECT_FALSE(z85_decode("Hello Worl").ok());  // space is outside the alphabet
  EXPECT_FALSE(z85_decode("%nSc1").ok());       // 2^32: more than four bytes
  EXPECT_FALSE(z85_decode("\"ello").ok());
}

TEST(InvokeKey, IsTwentyZ85CharactersAndNewEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    auto key = make_invoke_key();
    ASSERT_TRUE(key.ok()) << key.error();
    ASSERT_EQ(key->size(), 20u);
    auto bytes = z85_decode(*key);
    ASSERT_TRUE(bytes.ok());
    // Twenty characters are four groups of five, hence 4 * 4 = 16 bytes.
    EXPECT_EQ(bytes->size(), 16u);
    seen.insert(*key);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(InvokeKey, MatchesOnlyTheExactKey) {
  const std::string key = "HelloWorldHelloWorld";
  EXPECT_TRUE(invoke_key_matches(key, key));
  // Differs only in the case of the last letter; the next keys are one character longer and a mere
  // prefix.
  EXPECT_FALSE(invoke_key_matches(key, "HelloWorldHelloWorlD"));
  EXPECT_FALSE(invoke_key_matches(key, "HelloWorldHelloWorld0"));
  EXPECT_FALSE(invoke_key_matches(key, "HelloWorld"));
  EXPECT_FALSE(invoke_key_matches(key, ""));
  EXPECT_FALSE(invoke_key_matches("", ""));  // an unset key matches nothing
}

}  // namespace
}  // namespace kestu::shell
