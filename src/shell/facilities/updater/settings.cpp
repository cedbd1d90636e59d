/*
 * Turns the configuration's JSON section into typed settings and stops at the first thing wrong
 * with it. The https check is shared with the release check, which applies it again once the
 * placeholders are filled in. Success therefore means at least one https template and a decoded
 * key.
 */
#include "shell/facilities/updater/settings.h"

#include "url/url.h"

namespace kestu::shell::updater {

Status require_https(std::string_view what, std::string_view text) {
  auto parsed = url::parse(text);
  if (!parsed) return fail(std::string(what) + " is not a URL: " + parsed.error());
  if (parsed->scheme() != "https")
    return fail(std::string(what) + " does not use https: " + parsed->href());
  return {};
}

Result<UpdaterSettings> parse_settings(const Json& settings) {
  if (settings.is_null()) return fail("the configuration has no \"updater\" settings");
  if (!settings.is_object()) return fail("the \"updater\" settings are not an object");

  UpdaterSettings out;
  auto endpoints = settings.find("endpoints");
  // The order matters: the iterator may be dereferenced only once it is known not to be the end.
  if (endpoints == settings.end() || !endpoints->is_array() || endpoints->empty())
    return fail("\"endpoints\" must be an array of one or more URLs");
  for (const Json& endpoint : *endpoints) {
    if (!endpoint.is_string()) return fail("\"endpoints\" must hold texts only");
    // Borrowed from the JSON without a copy; the type check above must come first, since get_ref
    // throws on another type.
    const auto& text = endpoint.get_ref<const std::string&>();
    // The placeholders stay in the template; the parser percent-encodes their
    // braces, which does not change the scheme being judged.
    KESTU_TRY_VOID(require_https("the update endpoint", text));
    out.endpoints.push_back(text);
  }

  auto pubkey = settings.find("pubkey");
  if (pubkey == settings.end() || !pubkey->is_string())
    return fail("\"pubkey\" must be the base64 of a minisign public-key file");
  auto key = minisign::decode_public_key(pubkey->get_ref<const std::string&>());
  if (!key) return fail("\"pubkey\" is not a minisign public key: " + key.error());
  out.pubkey = *key;
  return out;
}

}  // namespace kestu::shell::updater
