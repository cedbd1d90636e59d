// HTML pages in the normal form an HTML5 serializer writes: parsed with
// gumbo, then written back by the HTML Standard's "serializing HTML
// fragments" algorithm over the whole document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestu::pack_assets {

struct NormalisedPage {
  std::string html;
  // The text of every script element with content, in document order; the
  // browser hashes exactly this text when it checks the page's policy.
  std::vector<std::string> inline_scripts;
};

NormalisedPage normalise_html(std::string_view source);

}  // namespace kestu::pack_assets
