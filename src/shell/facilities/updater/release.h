// The release document an endpoint answers with.
//
//   {"version": "0.3.0", "notes": "…", "pub_date": "2025-01-31T12:00:00Z",
//    "url": "https://…", "signature": "<base64 of the .minisig file>"}
// or, instead of "url" and "signature", "platforms": {"linux-x86_64": {"url", "signature"}}.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/json.h"
#include "shell/semver.h"

namespace kestu::shell::updater {

struct Release {
  std::string version_text;  // as announced
  SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;        // https
  std::string signature;  // base64 of the signature file's text
  Json document;          // the whole document, for the page
};

// The document's JSON text; platform is this build's key in "platforms".
Result<Release> parse_release(std::string_view body, std::string_view platform);

}  // namespace kestu::shell::updater
