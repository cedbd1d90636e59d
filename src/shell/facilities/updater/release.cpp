/*
 * Turns the JSON text of a release server's answer into a Release, or into an error naming what is
 * wrong. Version, notes and date come from the top level, the download address and signature from
 * there or from one entry of "platforms". The first failure ends the parse, so a Release always
 * has a parsed version and a non-empty signature text, which is not verified here.
 */
#include "shell/facilities/updater/release.h"

#include "shell/facilities/updater/settings.h"
#include "shell/json_io.h"

namespace kestu::shell::updater {
namespace {

// An optional text member: absent or null gives nothing, any other kind is an error.
Result<std::optional<std::string>> optional_text(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return fail(std::string("\"") + key + "\" is not a text");
  return std::optional<std::string>(it->get<std::string>());
}

Result<std::string> required_text(const Json& object, const char* key, std::string_view where) {
  auto it = object.find(key);
  // The order matters: get_ref throws on a value that is not a string, so the kind is tested
  // first. An empty text counts as missing.
  if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
    return fail(std::string(where) + " has no \"" + key + "\" text");
  return it->get<std::string>();
}

}  // namespace

Result<Release> parse_release(std::string_view body, std::string_view platform) {
  auto read = read_json(body);
  if (!read) return fail("the release document is " + read.error());
  Json document = std::move(*read);
  if (!document.is_object()) return fail("the release document is not a JSON object");

  Release release;
  release.version_text = KESTU_TRY(required_text(document, "version", "the release document"));
  auto version = SemVer::parse(release.version_text);
  if (!version) return fail("the announced version is not a version: " + release.version_text);
  release.version = *version;
  release.notes = KESTU_TRY(optional_text(document, "notes"));
  release.pub_date = KESTU_TRY(optional_text(document, "pub_date"));

  // "url" and "signature" directly, or this platform's entry of "platforms".
  const Json* source = &document;
  std::string where = "the release document";
  // One of the two members is enough to choose the direct form: a document with "url" but no
  // "signature" fails below, even if it has "platforms".
  if (!document.contains("url") && !document.contains("signature")) {
    auto platforms = document.find("platforms");
    if (platforms == document.end() || !platforms->is_object())
      return fail("the release document has neither \"url\" nor \"platforms\"");
    auto entry = platforms->find(std::string(platform));
    if (entry == platforms->end())
      return fail("the release document offers nothing for " + std::string(platform));
    if (!entry->is_object())
      return fail("the release for " + std::string(platform) + " is not an object");
    source = &*entry;
    where = "the release for " + std::string(platform);
  }
  release.url = KESTU_TRY(required_text(*source, "url", where));
  release.signature = KESTU_TRY(required_text(*source, "signature", where));
  KESTU_TRY_VOID(require_https("the download address", release.url));
  // source points into document, so the move waits until both texts have been copied out.
  release.document = std::move(document);
  return release;
}

}  // namespace kestu::shell::updater
