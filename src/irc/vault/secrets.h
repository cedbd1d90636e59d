// The IRC bridge's secrets: one text per connection id in the platform's
// credential vault, under service "kestu-irc" and account = the id. Each call
// opens the entry afresh; nothing is kept between calls.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "irc/vault/credential_store.h"

namespace kestu::irc {

inline constexpr const char* kVaultService = "kestu-irc";
inline constexpr const char* kVaultUnavailable = "cofre indisponível";
inline constexpr const char* kVaultWriteFailed = "não foi possível gravar no cofre";
inline constexpr const char* kVaultReadFailed = "não foi possível ler o cofre";
inline constexpr const char* kVaultDeleteFailed = "não foi possível apagar do cofre";

// The largest value, counted as UTF-16 as the Windows vault stores it; the same
// limit holds everywhere, so a secret stored on one platform fits on another.
inline constexpr std::size_t kMaxSecretUtf16Bytes = 2560;

// "id inválido" for an id that breaks the connection-id rule, before the vault
// is touched; "cofre indisponível" when the vault cannot be reached.
Result<std::unique_ptr<vault::CredentialEntry>> irc_vault_entry(
    std::string_view id, vault::CredentialStore& store = vault::platform_credential_store());

Status irc_secret_set(std::string_view id, std::string_view value);
// nullopt when no secret is stored for the id.
Result<std::optional<std::string>> irc_secret_get(std::string_view id);
// Succeeds also when nothing was stored.
Status irc_secret_delete(std::string_view id);

// Code units of the UTF-8 text in UTF-16, or nullopt when it is not UTF-8.
std::optional<std::size_t> utf16_length(std::string_view utf8);

}  // namespace kestu::irc
