/*
 * Runs one vault operation per call for a connection id and turns the vault's errors into fixed
 * texts. Set, get and delete all begin with irc_vault_entry, whose failure they pass on unchanged.
 */
#include "irc/vault/secrets.h"

#include "irc/registry.h"
#include "irc/utf8.h"

namespace kestu::irc {

Result<std::unique_ptr<vault::CredentialEntry>> irc_vault_entry(std::string_view id,
                                                                vault::CredentialStore& store) {
  KESTU_TRY_VOID(validate_id(id));
  auto entry = store.entry(kVaultService, id, "Kestu IRC: " + std::string(id));
  if (!entry) return fail(kVaultUnavailable);
  return entry;
}

// The platform's own errors stay here: the page gets the fixed texts only.
Status irc_secret_set(std::string_view id, std::string_view value) {
  auto entry = KESTU_TRY(irc_vault_entry(id));
  const auto units = utf16_length(value);
  // Checked before the backend because the Secret Service one sets no limit itself; 1280 units
  // pass and 1281 fail.
  if (!units || *units * 2 > kMaxSecretUtf16Bytes) return fail(kVaultWriteFailed);
  if (!entry->set_secret(value)) return fail(kVaultWriteFailed);
  return {};
}

Result<std::optional<std::string>> irc_secret_get(std::string_view id) {
  auto entry = KESTU_TRY(irc_vault_entry(id));
  auto secret = entry->get_secret();
  if (!secret) return fail(kVaultReadFailed);
  return secret;
}

Status irc_secret_delete(std::string_view id) {
  auto entry = KESTU_TRY(irc_vault_entry(id));
  // Only a failure matters here; which Removal came back is dropped.
  if (!entry->delete_secret()) return fail(kVaultDeleteFailed);
  return {};
}

// The letter a followed by U+1F600 is five bytes of UTF-8 and gives 1 + 2 = 3 units.
std::optional<std::size_t> utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto c = read_utf8_char(utf8, pos);
    if (!c.valid) return std::nullopt;
    units += c.code_point > 0xFFFF ? 2 : 1;  // a surrogate pair beyond the BMP
    pos += c.length;
  }
  return units;
}

}  // namespace kestu::irc
