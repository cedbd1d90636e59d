// The Credential Manager store against Wine's vault: the stored form, read
// back with CredReadW, and what the store makes of foreign credentials.
#include <gtest/gtest.h>
#include <windows.h>
// Needs the types of windows.h.
#include <wincred.h>

#include "irc/vault/credential_store.h"
#include "win32_helpers.h"

namespace kestu::wine_tests {
namespace {

using irc::vault::CredentialEntry;
using irc::vault::Removal;

// A failed lookup is recorded with EXPECT, since a fatal assertion cannot be used in a function
// that returns a value. The caller then gets null.
std::unique_ptr<CredentialEntry> entry_of(std::string_view id) {
  auto entry = irc::vault::platform_credential_store().entry("kestu-irc", id, "Kestu IRC");
  EXPECT_TRUE(entry) << entry.error();
  return entry ? std::move(entry).value() : nullptr;
}

// Writes through CredWriteW directly, so the vault can hold bytes that set_secret would not
// produce. The blob is taken by value because CredentialBlob wants a pointer to non-const bytes. A
// failed assertion here leaves only this helper, and the calling test goes on.
void write_foreign(const wchar_t* target, std::vector<std::uint8_t> blob) {
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = const_cast<wchar_t*>(target);
  credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
  credential.CredentialBlob = blob.data();
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  ASSERT_TRUE(CredWriteW(&credential, 0));
}

TEST(CredentialManager, StoredFormIsAGenericCredentialOfUtf16) {
  auto entry = entry_of("rede7");
  ASSERT_TRUE(entry);
  const std::string secret = "senha \xC3\xA7 \xF0\x9F\x98\x80";
  ASSERT_TRUE(entry->set_secret(secret));

  // CredReadW allocates the credential together with its strings and blob; raw and all it points
  // to are valid until CredFree.
  CREDENTIALW* raw = nullptr;
  // The target name is the id, a dot and the service: "rede7" and "kestu-irc" give
  // "rede7.kestu-irc".
  ASSERT_TRUE(CredReadW(L"rede7.kestu-irc", CRED_TYPE_GENERIC, 0, &raw));
  EXPECT_EQ(raw->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
  EXPECT_EQ(std::wstring(raw->TargetName), L"rede7.kestu-irc");
  EXPECT_EQ(std::wstring(raw->UserName), L"rede7");
  EXPECT_EQ(raw->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
  EXPECT_EQ(raw->Flags, 0u);
  EXPECT_EQ(raw->AttributeCount, 0u);
  EXPECT_TRUE(raw->TargetAlias == nullptr || raw->TargetAlias[0] == L'\0');
  ASSERT_NE(raw->Comment, nullptr);
  EXPECT_NE(raw->Comment[0], L'\0');
  // Ten UTF-16 units: six for "senha ", one for the cedilla, one for the space and two for the
  // surrogate pair, so the blob must be 20 bytes.
  const std::wstring expected = L"senha \u00e7 \U0001F600";
  // Fatal on a mismatch, because the next check reads exactly this many units from a blob that has
  // no terminator to stop at.
  ASSERT_EQ(raw->CredentialBlobSize, expected.size() * 2);  // no terminating zero
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(raw->CredentialBlob), expected.size()),
            expected);
  CredFree(raw);

  EXPECT_EQ(entry->get_secret().value(), secret);
  EXPECT_EQ(entry->delete_secret().value(), Removal::Removed);
}

TEST(CredentialManager, SetReadOverwriteAndDelete) {
  auto entry = entry_of("rede8");
  ASSERT_TRUE(entry);
  // A missing credential is a successful read that holds nullopt, and deleting it succeeds with
  // NothingStored. Both differ from an error.
  EXPECT_EQ(entry->get_secret().value(), std::nullopt);
  EXPECT_EQ(entry->delete_secret().value(), Removal::NothingStored);

  ASSERT_TRUE(entry->set_secret(""));
  EXPECT_EQ(entry->get_secret().value(), std::optional<std::string>(""));  // not nothing
  ASSERT_TRUE(entry->set_secret("primeiro"));
  ASSERT_TRUE(entry->set_secret("segundo"));
  // A second entry for the same id must see the latest value, which shows that it comes from the
  // vault and not from the first object.
  EXPECT_EQ(entry_of("rede8")->get_secret().value(), "segundo");

  // 1280 units of two bytes are 2560 bytes, the largest blob Windows accepts for a generic
  // credential. One more character must be refused.
  const std::string longest(1280, 'x');
  ASSERT_TRUE(entry->set_secret(longest));
  EXPECT_EQ(entry->get_secret().value(), longest);
  EXPECT_FALSE(entry->set_secret(longest + "x"));
  EXPECT_EQ(entry->get_secret().value(), longest) << "a failed write keeps the old value";

  EXPECT_EQ(entry->delete_secret().value(), Removal::Removed);
  EXPECT_EQ(entry->get_secret().value(), std::nullopt);
  EXPECT_EQ(entry->delete_secret().value(), Removal::NothingStored);
}

TEST(CredentialManager, ForeignBlobsThatAreNotUtf16FailToRead) {
  // Three bytes cannot be split into 16-bit units, and the error text has to say that the length
  // is odd.
  write_foreign(L"impar.kestu-irc", {'a', 0, 'b'});
  auto odd = entry_of("impar")->get_secret();
  ASSERT_FALSE(odd);
  EXPECT_NE(odd.error().find("odd"), std::string::npos) << odd.error();

  // The last two bytes are the unit 0xD83D, a high surrogate with nothing after it, so the even
  // length alone does not make the blob readable.
  write_foreign(L"surrogate.kestu-irc", {'a', 0, 0x3D, 0xD8});
  EXPECT_FALSE(entry_of("surrogate")->get_secret());

  // Deleting is still possible.
  EXPECT_EQ(entry_of("impar")->delete_secret().value(), Removal::Removed);
  // Deletion succeeds without a readable blob, and it also leaves the vault without these entries
  // for the next run.
  EXPECT_EQ(entry_of("surrogate")->delete_secret().value(), Removal::Removed);
}

}  // namespace
}  // namespace kestu::wine_tests
