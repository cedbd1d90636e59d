/*
 * Runs one table of file names and contents through content_type_for() to pin down that a known
 * extension settles the type, that the leading bytes are consulted otherwise, and that
 * application/octet-stream is the last resort.
 */
#include "shell/scheme/content_type.h"

#include <gtest/gtest.h>

#include <string>

namespace kestu::shell {
namespace {

struct Case {
  std::string_view key;
  std::string_view bytes;
  std::string_view type;
};

// Lengths are given because these texts contain zero bytes, where a conversion from a plain
// literal would stop; kWasm begins with one and would come out empty.
const std::string_view kPng{"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16};
const std::string_view kWasm{"\0asm\1\0\0\0", 8};

// The extension counts in any case (/PAGE.HTML), and a page is recognised by its doctype in any
// case and after white space (/page).
const Case kCases[] = {
    {"/index.html", "<!DOCTYPE html>", "text/html"},
    {"/PAGE.HTML", "", "text/html"},
    {"/assets/index-BAoJJoca.js", "export {}", "text/javascript"},
    {"/assets/index-B30VL-bb.css", "p{}", "text/css"},
    {"/assets/engine_bg-DiOjpNZc.wasm", kWasm, "application/wasm"},
    {"/icon-128.png", kPng, "image/png"},
    {"/assets/inter-latin.woff2", "wOF2", "font/woff2"},
    {"/assets/space-grotesk.woff", "wOFF", "font/woff"},
    {"/manifest.json", "{}", "application/json"},
    {"/logo.svg", "<svg/>", "image/svg+xml"},
    {"/favicon.ico", "", "image/x-icon"},
    // The name decides when it is known, whatever the bytes look like.
    {"/looks-like-png.js", kPng, "text/javascript"},
    // Otherwise the first bytes do.
    {"/noextension", kPng, "image/png"},
    {"/blob.bin", kWasm, "application/wasm"},
    {"/font", "wOF2\0\1", "font/woff2"},
    {"/page", "\n  <!doctype HTML><html>", "text/html"},
    {"/.hidden", "plain", "application/octet-stream"},
    {"/dir.d/noextension", "plain", "application/octet-stream"},
    {"/empty", "", "application/octet-stream"},
};

TEST(ContentType, FromNameThenBytes) {
  for (const auto& c : kCases) {
    // Views the same characters as unsigned bytes without copying them.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                              c.bytes.size());
    EXPECT_EQ(content_type_for(c.key, bytes), c.type) << c.key;
  }
}

}  // namespace
}  // namespace kestu::shell
