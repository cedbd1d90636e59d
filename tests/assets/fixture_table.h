// The fixture folder as the packer stored it, and its files as they are.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/asset_data.h"

namespace kestu::assets {
const AssetData& fixture_asset_data();
}  // namespace kestu::assets

namespace kestu::assets::testing {

inline std::vector<std::uint8_t> fixture_file(const std::string& key) {
  std::ifstream in(std::string(KESTU_FIXTURE_DIR) + key, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

inline std::string text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

}  // namespace kestu::assets::testing
