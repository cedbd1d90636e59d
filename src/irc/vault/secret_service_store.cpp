// The Linux backend: the freedesktop Secret Service through libsecret. An
// entry is every item with the attributes service and account, whoever
// stored it; this program writes it into the default collection under a
// schema of its own, its secret the text in UTF-8.
//
// Nothing here prompts: a locked item is a failure, not an unlock dialog that
// would hold the main thread, and not "nothing stored" either. Nor does
// anything wait on a service that does not answer: one command's calls
// together end after a short bound (bounded_calls.h).
#include <libsecret/secret.h>

#include "irc/utf8.h"
#include "irc/vault/bounded_calls.h"
#include "irc/vault/credential_store.h"

namespace kestu::irc::vault {
namespace {

// The longest a command waits for the Secret Service, all its calls
// together. GNOME Keyring answers in milliseconds; the bound leaves room for
// the service being started on the bus by the first call.
constexpr guint kVaultTimeLimitMs = 3000;

// Part of the stored form: the schema's name becomes the item's xdg:schema
// attribute, which earlier builds wrote and other readers may look for.
SecretSchema credential_schema(SecretSchemaFlags flags) {
  return {"org.kestu.Credential",
          flags,
          {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
           {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
           {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
}

const SecretSchema* stored_schema() {
  static const SecretSchema schema = credential_schema(SECRET_SCHEMA_NONE);
  return &schema;
}

// Finding goes by the two documented attributes alone: an item that another
// client, a restored backup or an earlier build stored without our schema
// name (or with more attributes) is still the id's secret.
const SecretSchema* matching_schema() {
  static const SecretSchema schema = credential_schema(SECRET_SCHEMA_DONT_MATCH_NAME);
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
using ItemPtr = std::unique_ptr<SecretItem, GObjectUnref>;
using ValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;
using CollectionPtr = std::unique_ptr<SecretCollection, GObjectUnref>;

Err platform_error(std::string_view what, GError* raw) {
  ErrorPtr error(raw);
  std::string text = "Secret Service: " + std::string(what);
  if (error) text += ": " + std::string(error->message);
  return fail(std::move(text));
}

const char* path_of(SecretItem* item) {
  return g_dbus_proxy_get_object_path(G_DBUS_PROXY(item));
}

class SecretServiceEntry final : public CredentialEntry {
 public:
  SecretServiceEntry(std::unique_ptr<BoundedCalls> calls, ServicePtr service,
                     std::string_view service_name, std::string_view account,
                     std::string_view label)
      : calls_(std::move(calls)),
        service_(std::move(service)),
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
    auto earlier = KESTU_TRY(search(SECRET_SEARCH_ALL));
    GError* error = nullptr;
    // Replaces an item of exactly these attributes in place; the id's other
    // items go below, so one id keeps one item.
    ItemPtr item(calls_->run<SecretItem*>(
        [&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
          secret_item_create(collection.get(), stored_schema(), attributes().get(), label_.c_str(),
                             value.get(), SECRET_ITEM_CREATE_REPLACE, cancellable, done, data);
        },
        [&](GAsyncResult* result) { return secret_item_create_finish(result, &error); }));
    if (!item) return platform_error("store failed", error);
    const std::string written = path_of(item.get());
    for (GList* node = earlier.get(); node != nullptr; node = node->next) {
      auto* old = static_cast<SecretItem*>(node->data);
      if (written != path_of(old)) KESTU_TRY_VOID(remove(old));
    }
    return {};
  }

  Result<std::optional<std::string>> get_secret() override {
    auto items =
        KESTU_TRY(search(SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS)));
    if (!items) {
      KESTU_TRY_VOID(check_nothing_hidden());
      return std::optional<std::string>();
    }
    for (GList* node = items.get(); node != nullptr; node = node->next) {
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
    auto items = KESTU_TRY(search(SECRET_SEARCH_ALL));
    if (!items) {
      KESTU_TRY_VOID(check_nothing_hidden());
      return Removal::NothingStored;
    }
    for (GList* node = items.get(); node != nullptr; node = node->next) {
      KESTU_TRY_VOID(remove(static_cast<SecretItem*>(node->data)));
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

  // Every item with the two attributes, locked ones included and none
  // unlocked on the way.
  Result<ItemList> search(SecretSearchFlags flags) const {
    GError* error = nullptr;
    ItemList found(calls_->run<GList*>(
        [&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
          secret_service_search(service_.get(), matching_schema(), attributes().get(), flags,
                                cancellable, done, data);
        },
        [&](GAsyncResult* result) {
          return secret_service_search_finish(service_.get(), result, &error);
        }));
    if (error != nullptr) return platform_error("search failed", error);
    return found;
  }

  Status remove(SecretItem* item) const {
    GError* error = nullptr;
    const bool deleted = calls_->run<gboolean>(
        [&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
          secret_item_delete(item, cancellable, done, data);
        },
        [&](GAsyncResult* result) { return secret_item_delete_finish(item, result, &error); });
    if (!deleted) return platform_error("delete failed", error);
    return {};
  }

  // An empty search proves nothing while the default collection is locked:
  // a Secret Service may hide a locked collection's items (GNOME Keyring
  // shows them, others need not), and a locked vault is not "no secret".
  Status check_nothing_hidden() const {
    auto collection = KESTU_TRY(default_collection());
    if (collection && secret_collection_get_locked(collection.get())) {
      return fail("Secret Service: the default collection is locked");
    }
    return {};
  }

  // The default collection, or null when the service has none.
  Result<CollectionPtr> default_collection() const {
    GError* error = nullptr;
    CollectionPtr collection(calls_->run<SecretCollection*>(
        [&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
          secret_collection_for_alias(service_.get(), SECRET_COLLECTION_DEFAULT,
                                      SECRET_COLLECTION_NONE, cancellable, done, data);
        },
        [&](GAsyncResult* result) { return secret_collection_for_alias_finish(result, &error); }));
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

  // First member: the service's proxy and every item belong to its context
  // and go before it.
  std::unique_ptr<BoundedCalls> calls_;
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
    // outlives the call (a restarted vault forgets older sessions). The
    // bound starts here and covers the entry's every call.
    auto calls = std::make_unique<BoundedCalls>(kVaultTimeLimitMs);
    GError* error = nullptr;
    ServicePtr proxy(calls->run<SecretService*>(
        [](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
          secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                              cancellable, done, data);
        },
        [&](GAsyncResult* result) { return secret_service_open_finish(result, &error); }));
    if (!proxy) return platform_error("not reachable", error);
    return std::unique_ptr<CredentialEntry>(std::make_unique<SecretServiceEntry>(
        std::move(calls), std::move(proxy), service, account, label));
  }
};

}  // namespace

CredentialStore& platform_credential_store() {
  static SecretServiceStore store;
  return store;
}

}  // namespace kestu::irc::vault
