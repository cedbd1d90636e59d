/*
 * Finds embedded records by binary search over spans sorted by key and decompresses an asset only
 * when it is read. Assets and pages share one lookup. Nothing is cached, so each read of the same
 * key decodes its stream again.
 */
#include "assets/asset_table.h"

#include <algorithm>

#include "assets/brotli_stream.h"

namespace kestu::assets {
namespace {

// std::string_view orders by char_traits<char>::compare, which compares as
// unsigned bytes: the same order the packer sorted the keys in.
template <class Record>
const Record* find_by_key(std::span<const Record> records, std::string_view key) {
  const auto it = std::lower_bound(records.begin(), records.end(), key,
                                   [](const Record& r, std::string_view k) { return r.key < k; });
  // lower_bound gives the first key not below the wanted one, so a miss can land on a neighbour:
  // with "/a" and "/c", "/b" stops at "/c".
  if (it == records.end() || it->key != key) return nullptr;
  return &*it;
}

shell::PolicyHash to_policy_hash(const HashRecord& record) {
  return {record.kind == HashKind::Style ? shell::PolicyHash::Style : shell::PolicyHash::Script,
          std::string(record.text)};
}

}  // namespace

const AssetRecord* AssetTable::find(std::string_view key) const {
  return find_by_key(data_.entries, key);
}

std::optional<std::vector<std::uint8_t>> AssetTable::read_asset(std::string_view key) const {
  const AssetRecord* entry = find(key);
  if (entry == nullptr) return std::nullopt;
  // A damaged stream also gives nothing, just like an unknown key.
  return decompress_stream({entry->data, entry->size}, entry->served_size);
}

std::vector<shell::StoredAsset> AssetTable::list_assets() const {
  std::vector<shell::StoredAsset> out;
  out.reserve(data_.entries.size());
  for (const auto& entry : data_.entries) {
    // These bytes are still compressed.
    out.push_back({entry.key, {entry.data, entry.size}});
  }
  return out;
}

std::vector<shell::PolicyHash> AssetTable::page_policy_hashes(std::string_view key) const {
  std::vector<shell::PolicyHash> out;
  const PageRecord* page = find_by_key(data_.pages, key);
  out.reserve(data_.shared_hashes.size() + (page ? page->hashes.size() : 0));
  for (const auto& hash : data_.shared_hashes) out.push_back(to_policy_hash(hash));
  // An unknown page still gets the shared hashes.
  if (page != nullptr) {
    for (const auto& hash : page->hashes) out.push_back(to_policy_hash(hash));
  }
  return out;
}

}  // namespace kestu::assets
