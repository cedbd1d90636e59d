// ASCII character helpers shared by the parsers (URL, host literals, request paths).
#pragma once

namespace kestu {

// Value of an ASCII hex digit, or -1.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace kestu
