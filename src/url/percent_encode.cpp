#include "url/percent_encode.h"

namespace kestu::url::detail {

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  for (char c : bytes) append_percent_encoded(out, static_cast<unsigned char>(c), set);
}

void append_percent_decoded(std::string& out, std::string_view input) {
  for (size_t i = 0; i < input.size(); ++i) {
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
