// The shell's view of the embedded web client: a read-only table of files
// served on the custom scheme, plus the policy hashes of its pages.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestu::shell {

// One content-security hash, written exactly as it goes into a policy:
// "'sha256-" + base64 of the digest + "'".
struct PolicyHash {
  enum Kind { Script, Style };
  Kind kind = Script;
  std::string text;

  friend bool operator==(const PolicyHash&, const PolicyHash&) = default;
};

// One stored file: its key and its bytes as stored (still compressed).
// Both borrow from the provider, which outlives every caller.
struct StoredAsset {
  std::string_view key;
  std::span<const std::uint8_t> bytes;
};

// Implementations must be safe to call from several threads at once.
class AssetProvider {
 public:
  virtual ~AssetProvider() = default;

  // Called once when the application is set up.
  virtual void setup_assets() = 0;

  // The file's bytes in a new buffer, or nothing when no entry has exactly
  // this key (byte for byte) or its stored form cannot be read back.
  virtual std::optional<std::vector<std::uint8_t>> read_asset(std::string_view key) const = 0;

  // Every entry in table order.
  virtual std::vector<StoredAsset> list_assets() const = 0;

  // The hashes of the policy of the HTML page `key`: the ones shared by all
  // pages first, then the page's own.
  virtual std::vector<PolicyHash> page_policy_hashes(std::string_view key) const = 0;
};

// An empty table, for a host that serves no page (tests, fuzz targets).
class NoAssets final : public AssetProvider {
 public:
  void setup_assets() override {}
  std::optional<std::vector<std::uint8_t>> read_asset(std::string_view) const override {
    return std::nullopt;
  }
  std::vector<StoredAsset> list_assets() const override { return {}; }
  std::vector<PolicyHash> page_policy_hashes(std::string_view) const override { return {}; }
};

}  // namespace kestu::shell
