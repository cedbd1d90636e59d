// Packing a web client's build output folder into the asset table's parts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace kestu::pack_assets {

struct PackedEntry {
  std::string key;                   // "/" + relative path, "/"-separated
  std::vector<std::uint8_t> stream;  // one brotli stream
  std::size_t original_size = 0;     // of the file as served (HTML rewritten)
};

struct PackedPage {
  std::string key;
  std::vector<std::string> hashes;  // of its inline scripts, in document order
};

struct PackedFolder {
  std::vector<PackedEntry> entries;        // ascending byte order of key
  std::vector<std::string> shared_hashes;  // one per ".js" file, ascending byte order
  std::vector<PackedPage> pages;           // one per HTML file, ascending byte order of key
};

bool is_html_key(std::string_view key);

Result<PackedFolder> pack_folder(const std::filesystem::path& folder);

}  // namespace kestu::pack_assets
