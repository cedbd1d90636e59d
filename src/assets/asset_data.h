// Layout of the constant asset data that the packer generates at build time.
// Everything here points into read-only data of the executable; nothing is
// built, copied or freed at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kestu::assets {

enum class HashKind : std::uint8_t { Script, Style };

struct HashRecord {
  HashKind kind;
  std::string_view text;  // "'sha256-…'", 53 characters
};

// One file: key "/" + its path, and its bytes as one brotli stream.
struct AssetRecord {
  std::string_view key;
  const unsigned char* data;
  std::size_t size;
  // The file's length as served, which the packer knows: read_asset decodes
  // straight into a buffer of that size. 0 when not known.
  std::size_t served_size = 0;
};

// The hashes of one HTML page's inline scripts.
struct PageRecord {
  std::string_view key;
  std::span<const HashRecord> hashes;
};

struct AssetData {
  std::span<const AssetRecord> entries;       // ascending byte order of key
  std::span<const HashRecord> shared_hashes;  // ascending byte order of text
  std::span<const PageRecord> pages;          // ascending byte order of key
};

}  // namespace kestu::assets
