// The embedded web client as the shell's asset provider: a few references to
// constant data, read-only and safe to use from any thread.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "assets/asset_data.h"
#include "shell/scheme/asset_provider.h"

namespace kestu::assets {

class AssetTable final : public shell::AssetProvider {
 public:
  // `data` must outlive the table; the packer's output lives for the whole process.
  explicit AssetTable(const AssetData& data) : data_(data) {}

  void setup_assets() override {}
  std::optional<std::vector<std::uint8_t>> read_asset(std::string_view key) const override;
  std::vector<shell::StoredAsset> list_assets() const override;
  std::vector<shell::PolicyHash> page_policy_hashes(std::string_view key) const override;

  // The entry with exactly this key, compared byte for byte.
  const AssetRecord* find(std::string_view key) const;

 private:
  AssetData data_;
};

}  // namespace kestu::assets
