// The Windows backend: generic credentials of the user's Credential Manager,
// one per entry, in the form of credential_blob.h. The label is not stored:
// the credential's comment names the vault layer instead.
#include <windows.h>
// Needs the types of windows.h.
#include <wincred.h>

#include "irc/vault/credential_blob.h"
#include "irc/vault/credential_store.h"
#include "windows/wide_text.h"
#include "windows/windows_error.h"

namespace kestu::irc::vault {
namespace {

// Writable arrays rather than literals, because the string members of CREDENTIALW are pointers to
// non-const wchar_t.
wchar_t kComment[] = L"Kestu IRC vault";
wchar_t kNoAlias[] = L"";

Err platform_error(std::string_view what, DWORD code) {
  return fail("Credential Manager: " + std::string(what) + ": " +
              windows::windows_error_text(code));
}

struct CredentialFree {
  void operator()(CREDENTIALW* credential) const { CredFree(credential); }
};

// Holds only the two names: each method makes its own call to the Credential Manager, so no secret
// is cached between calls. The names are kept as wide strings because CREDENTIALW points into them
// during a write.
class CredentialManagerEntry final : public CredentialEntry {
 public:
  CredentialManagerEntry(std::wstring target, std::wstring user)
      : target_(std::move(target)), user_(std::move(user)) {}

  Status set_secret(std::string_view secret) override {
    // Converted before the vault is touched, so a secret that is too long or not UTF-8 fails here
    // and the stored one stays. The structure only points to blob, which must therefore live until
    // CredWriteW returns.
    auto blob = KESTU_TRY(secret_blob(secret));
    CREDENTIALW credential{};
    credential.Flags = 0;
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target_.data();
    credential.Comment = kComment;
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    // An empty secret is written as a null pointer with size 0, which get_secret reads back as an
    // empty span.
    credential.CredentialBlob = blob.empty() ? nullptr : blob.data();
    credential.Persist = CRED_PERSIST_ENTERPRISE;
    credential.AttributeCount = 0;
    credential.Attributes = nullptr;
    credential.TargetAlias = kNoAlias;
    credential.UserName = user_.data();
    if (!CredWriteW(&credential, 0)) return platform_error("write failed", GetLastError());
    return {};
  }

  Result<std::optional<std::string>> get_secret() override {
    CREDENTIALW* raw = nullptr;
    if (!CredReadW(target_.c_str(), CRED_TYPE_GENERIC, 0, &raw)) {
      // Taken at once, since a later API call may overwrite the thread's last error.
      const DWORD code = GetLastError();
      // The empty optional means no credential; a stored but empty secret comes back as an empty
      // string instead.
      if (code == ERROR_NOT_FOUND) return std::optional<std::string>();
      return platform_error("read failed", code);
    }
    // Owns the buffer from here on, so each return below frees it. The span made next only points
    // into it and must not outlive it.
    std::unique_ptr<CREDENTIALW, CredentialFree> credential(raw);
    std::span<const std::uint8_t> blob;
    if (credential->CredentialBlob != nullptr) {
      blob = {credential->CredentialBlob, credential->CredentialBlobSize};
    }
    auto text = secret_of_blob(blob);
    if (!text) return fail("Credential Manager: " + text.error());
    return std::optional<std::string>(std::move(text).value());
  }

  Result<Removal> delete_secret() override {
    if (!CredDeleteW(target_.c_str(), CRED_TYPE_GENERIC, 0)) {
      const DWORD code = GetLastError();
      if (code == ERROR_NOT_FOUND) return Removal::NothingStored;
      return platform_error("delete failed", code);
    }
    return Removal::Removed;
  }

 private:
  std::wstring target_;
  std::wstring user_;
};

class CredentialManagerStore final : public CredentialStore {
 public:
  Result<std::unique_ptr<CredentialEntry>> entry(std::string_view service, std::string_view account,
                                                 std::string_view /*label*/) override {
    // Only the names are converted here and the vault is not asked, so a missing credential first
    // shows when the entry is read or deleted.
    auto target = windows::to_wide(credential_target_name(service, account));
    auto user = windows::to_wide(account);
    if (!target || !user) return fail("Credential Manager: the entry's name is not UTF-8 text");
    return std::unique_ptr<CredentialEntry>(
        std::make_unique<CredentialManagerEntry>(std::move(*target), std::move(*user)));
  }
};

}  // namespace

// The store is built on the first call and lives until the program ends, so the reference stays
// valid for callers.
CredentialStore& platform_credential_store() {
  static CredentialManagerStore store;
  return store;
}

}  // namespace kestu::irc::vault
