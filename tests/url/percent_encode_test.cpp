// Percent-encode sets and percent-decoding.
#include "url/percent_encode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestu::url::detail {
namespace {

// The append functions add to the end of the caller's string, so each call starts from an empty
// one and returns this input's output alone.
std::string encoded(std::string_view input, EncodeSet set) {
  std::string out;
  append_percent_encoded(out, input, set);
  return out;
}

std::string decoded(std::string_view input) {
  std::string out;
  append_percent_decoded(out, input);
  return out;
}

// The Example box of "Percent-encoded bytes" (UTF-8 output).
TEST(PercentEncoding, ExamplesOfTheStandard) {
  EXPECT_EQ(encoded("≡", EncodeSet::kUserinfo), "%E2%89%A1");
  EXPECT_EQ(encoded("‽", EncodeSet::kUserinfo), "%E2%80%BD");
  // Letters pass through, the space is one byte and gives "%20", and the last character is three
  // UTF-8 bytes, each escaped on its own.
  EXPECT_EQ(encoded("Say what‽", EncodeSet::kUserinfo), "Say%20what%E2%80%BD");
  // A decoded "%" is not scanned again: "%25" gives "%", and the "%s" after it stays because "s"
  // is no hex digit. "%1G" stays whole for the same reason.
  EXPECT_EQ(decoded("%25%s%1G"), "%%s%1G");
  EXPECT_EQ(decoded("‽%25%2E"), "‽%.");
  EXPECT_EQ(decoded("%"), "%");
  EXPECT_EQ(decoded("%4"), "%4");
  EXPECT_EQ(decoded("%41%4a%4A"), "AJJ");
}

// Which printable ASCII characters each set adds; C0 controls, DEL and
// non-ASCII bytes are in every set.
TEST(PercentEncoding, SetMembership) {
  struct Row {
    EncodeSet set;
    std::string members;
  };
  const std::vector<Row> rows = {
      {EncodeSet::kC0Control, ""},
      {EncodeSet::kFragment, " \"<>`"},
      {EncodeSet::kQuery, " \"#<>"},
      {EncodeSet::kSpecialQuery, " \"#'<>"},
      {EncodeSet::kPath, " \"#<>?^`{}"},
      {EncodeSet::kUserinfo, " \"#/:;<=>?@[\\]^`{|}"},
      {EncodeSet::kComponent, " \"#$%&+,/:;<=>?@[\\]^`{|}"},
  };
  for (const Row& row : rows) {
    std::string actual;
    // Bytes are collected in ascending order, so the members of a row must be listed in ASCII
    // order or the comparison fails.
    for (int b = 0x20; b < 0x7F; ++b) {
      if (in_encode_set(static_cast<unsigned char>(b), row.set))
        actual.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(actual, row.members) << static_cast<int>(row.set);
    // These are the two ends of the C0 range, DEL, and the two ends of the non-ASCII range.
    for (int b : {0x00, 0x1F, 0x7F, 0x80, 0xFF}) {
      EXPECT_TRUE(in_encode_set(static_cast<unsigned char>(b), row.set)) << b;
    }
  }
}

}  // namespace
}  // namespace kestu::url::detail
