// A small interface over the operating system's credential vault: one secret
// text per entry, named by a service and an account. Each platform has its own
// backend; the callers never see the platform's calls or its errors' kinds.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kestu::irc::vault {

enum class Removal { Removed, NothingStored };

// One named credential. A missing credential is an answer, not a failure;
// failures carry a description of the platform's error, never the secret.
class CredentialEntry {
 public:
  virtual ~CredentialEntry() = default;

  // Writes or overwrites the secret; a failed write leaves what was stored.
  virtual Status set_secret(std::string_view secret) = 0;
  // The stored secret as UTF-8 text, or nullopt when none is stored. A
  // credential that is there but cannot be read (locked, not text) fails.
  virtual Result<std::optional<std::string>> get_secret() = 0;
  virtual Result<Removal> delete_secret() = 0;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // Fails when the vault cannot be reached. The label is for people browsing
  // the vault; nothing reads it back.
  virtual Result<std::unique_ptr<CredentialEntry>> entry(std::string_view service,
                                                         std::string_view account,
                                                         std::string_view label) = 0;
};

// The store of the platform this program was built for.
CredentialStore& platform_credential_store();

}  // namespace kestu::irc::vault
