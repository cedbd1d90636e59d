/*
 * Appends percent-encoded or percent-decoded bytes to the caller's string, keeping what it already
 * holds; the set test and the single-byte encoder come from the header.
 */
#include "url/percent_encode.h"

namespace kestu::url::detail {

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  // Copy runs of bytes outside the set in one go; encode the others one by one.
  size_t i = 0;
  while (i < bytes.size()) {
    size_t j = i;
    while (j < bytes.size() && !in_encode_set(static_cast<unsigned char>(bytes[j]), set)) ++j;
    out.append(bytes.substr(i, j - i));
    if (j == bytes.size()) break;
    append_percent_encoded(out, static_cast<unsigned char>(bytes[j]), set);
    i = j + 1;
  }
}

void append_percent_decoded(std::string& out, std::string_view input) {
  for (size_t i = 0; i < input.size(); ++i) {
    // The bound keeps both digits inside the input, so a trailing "%4" is copied as it stands,
    // while "%2F" gives 2 * 16 + 15 = 47, a '/'.
    if (input[i] == '%' && i + 2 < input.size()) {
      int hi = hex_digit_value(input[i + 1]);
      int lo = hex_digit_value(input[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(input[i]);
  }
}

}  // namespace kestu::url::detail
