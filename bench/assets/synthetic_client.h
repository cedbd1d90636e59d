// A stand-in for the real web client, of the same shape: 43 files with the
// real client's names, sizes and kinds (a 2.6 MB main script, a 7.8 MB
// WebAssembly module, fonts that do not compress), contents made up so that
// brotli shrinks them about as much as the real ones, and packed with the
// packer's own compression.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/asset_data.h"

namespace kestu::assets::bench {

struct SyntheticFile {
  std::string key;
  std::vector<std::uint8_t> bytes;   // as served
  std::vector<std::uint8_t> stream;  // as stored
};

class SyntheticClient {
 public:
  // Takes a few seconds: the packer compresses at its highest quality.
  static SyntheticClient make();

  const std::vector<SyntheticFile>& files() const { return files_; }
  // The packed table over files(); valid while this object lives.
  const AssetData& data() const { return data_; }
  std::size_t served_bytes() const;
  std::size_t stored_bytes() const;

  SyntheticClient(const SyntheticClient&) = delete;
  SyntheticClient& operator=(const SyntheticClient&) = delete;
  SyntheticClient(SyntheticClient&&) = default;

 private:
  SyntheticClient() = default;
  std::vector<SyntheticFile> files_;  // ascending byte order of key
  std::vector<AssetRecord> records_;
  AssetData data_;
};

}  // namespace kestu::assets::bench
