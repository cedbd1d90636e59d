// The Linux backend: the freedesktop Secret Service through libsecret. An
// entry is an item of the default collection with the attributes service and
// account under a schema of our own; its secret is the text in UTF-8.
//
// Nothing here prompts: a locked item is a failure, not an unlock dialog that
// would hold the main thread, and not "nothing stored" either.
#include <libsecret/secret.h>

#include "irc/utf8.h"
#include "irc/vault/credential_store.h"

namespace kestu::irc::vault {
namespace {

// Part of the stored form: items are found by it, so it never changes.
const SecretSchema* kestu_schema() {
  static const SecretSchema schema = {"org.kestu.Credential",
                                      SECRET_SCHEMA_NONE,
                                      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  return &schema;
}

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
struct GObjectUnref {
  void operator()(gpointer o) const { g_object_unref(o); }
};
struct HashTableUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct ItemListFree {
  void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
struct SecretValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using ServicePtr = std::unique_ptr<SecretService, GObjectUnref>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ItemList = std::unique_ptr<GList, ItemListFree>;
using ValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;
using CollectionPtr = std::unique_ptr<SecretCollection, GObjectUnref>;

Err platform_error(std::string_view what, GError* raw) {
  ErrorPtr error(raw);
  std::string text = "Secret Service: " + std::string(what);
  if (error) text += ": " + std::string(error->message);
  return fail(std::move(text));
}

class SecretServiceEntry final : public CredentialEntry {
 public:
  SecretServiceEntry(ServicePtr service, std::string_view service_name, std::string_view account,
                     std::string_view label)
      : service_(std::move(service)),
        service_name_(service_name),
        account_(account),
        label_(label) {}

  Status set_secret(std::string_view secret) override {
    ValuePtr value(
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    // Storing through the service would ask the user to unlock a locked
    // vault (or to create a missing one) and wait for the answer; this
    // writes only into a default collection that is already open.
    auto collection = KESTU_TRY(open_default_collection());
    GError* error = nullptr;
    // Replaces the item of the same attributes, so one id keeps one item.
    std::unique_ptr<SecretItem, GObjectUnref> item(secret_item_create_sync(
        collection.get(), kestu_schema(), attributes().get(), label_.c_str(), value.get(),
        SECRET_ITEM_CREATE_REPLACE, nullptr, &error));
    if (!item) return platform_error("store failed", error);
    return {};
  }

  Result<std::optional<std::string>> get_secret() override {
    auto items = search(SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS));
    if (!items) return std::move(items).take_error();
    if (!*items) {
      KESTU_TRY_VOID(check_nothing_hidden());
      return std::optional<std::string>();
    }
    for (GList* node = items->get(); node != nullptr; node = node->next) {
      auto* item = static_cast<SecretItem*>(node->data);
      if (secret_item_get_locked(item)) continue;
      ValuePtr value(secret_item_get_secret(item));
      if (!value) return fail("Secret Service: the item's secret could not be loaded");
      gsize length = 0;
      const gchar* bytes = secret_value_get(value.get(), &length);
      std::string text(bytes, length);
      if (!is_valid_utf8(text)) return fail("Secret Service: the stored secret is not UTF-8 text");
      return std::optional<std::string>(std::move(text));
    }
    return fail("Secret Service: the item is locked");
  }

  Result<Removal> delete_secret() override {
    auto items = search(SECRET_SEARCH_ALL);
    if (!items) return std::move(items).take_error();
    if (!*items) {
      KESTU_TRY_VOID(check_nothing_hidden());
      return Removal::NothingStored;
    }
    for (GList* node = items->get(); node != nullptr; node = node->next) {
      GError* error = nullptr;
      if (!secret_item_delete_sync(static_cast<SecretItem*>(node->data), nullptr, &error)) {
        return platform_error("delete failed", error);
      }
    }
    return Removal::Removed;
  }

 private:
  // Points into this entry's strings: valid while the entry lives.
  AttributesPtr attributes() const {
    AttributesPtr table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char*>("service"),
                        const_cast<char*>(service_name_.c_str()));
    g_hash_table_insert(table.get(), const_cast<char*>("account"),
                        const_cast<char*>(account_.c_str()));
    return table;
  }

  // Every matching item, locked ones included and none unlocked on the way.
  Result<ItemList> search(SecretSearchFlags flags) const {
    GError* error = nullptr;
    GList* found = secret_service_search_sync(service_.get(), kestu_schema(), attributes().get(),
                                              flags, nullptr, &error);
    if (error != nullptr) {
      g_list_free_full(found, g_object_unref);
      return platform_error("search failed", error);
    }
    return ItemList(found);
  }

  // An empty search proves nothing while the default collection is locked:
  // a Secret Service may hide a locked collection's items (GNOME Keyring
  // shows them, others need not), and a locked vault is not "no secret".
  Status check_nothing_hidden() const {
    auto collection = default_collection();
    if (!collection) return std::move(collection).take_error();
    if (*collection && secret_collection_get_locked(collection->get())) {
      return fail("Secret Service: the default collection is locked");
    }
    return {};
  }

  // The default collection, or null when the service has none.
  Result<CollectionPtr> default_collection() const {
    GError* error = nullptr;
    CollectionPtr collection(secret_collection_for_alias_sync(
        service_.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
    if (error != nullptr) return platform_error("default collection not readable", error);
    return collection;
  }

  // The default collection when it exists and is unlocked.
  Result<CollectionPtr> open_default_collection() const {
    auto collection = KESTU_TRY(default_collection());
    if (!collection) return fail("Secret Service: there is no default collection");
    if (secret_collection_get_locked(collection.get()))
      return fail("Secret Service: the default collection is locked");
    return collection;
  }

  ServicePtr service_;
  std::string service_name_;
  std::string account_;
  std::string label_;
};

class SecretServiceStore final : public CredentialStore {
 public:
  Result<std::unique_ptr<CredentialEntry>> entry(std::string_view service, std::string_view account,
                                                 std::string_view label) override {
    // A connection of its own for each entry, with its session opened now:
    // a missing bus or a vault that does not answer shows here, and no state
    // outlives the call (a restarted vault forgets older sessions).
    GError* error = nullptr;
    ServicePtr proxy(secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                              SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    if (!proxy) return platform_error("not reachable", error);
    return std::unique_ptr<CredentialEntry>(
        std::make_unique<SecretServiceEntry>(std::move(proxy), service, account, label));
  }
};

}  // namespace

CredentialStore& platform_credential_store() {
  static SecretServiceStore store;
  return store;
}

}  // namespace kestu::irc::vault
