/*
 * Checks that pack_folder() reports a missing folder by its path and lists all pages of the
 * fixture folder, in byte order of key.
 */
#include "pack_folder.h"

#include <gtest/gtest.h>

namespace kestu::pack_assets {
namespace {

TEST(PackFolder, MissingFolderIsAClearError) {
  const auto packed = pack_folder("/nonexistent/kestu-web-dist");
  ASSERT_FALSE(packed.ok());
  EXPECT_EQ(packed.error(), "not a folder: /nonexistent/kestu-web-dist");
}

TEST(PackFolder, PagesAreListedEvenWithoutInlineScripts) {
  const auto packed = pack_folder(KESTU_FIXTURE_DIR);
  ASSERT_TRUE(packed.ok()) << packed.error();
  std::vector<std::string> pages;
  for (const auto& page : packed->pages) pages.push_back(page.key);
  EXPECT_EQ(pages, (std::vector<std::string>{"/about.html", "/docs/index.html", "/index.html",
                                             "/nonce.html"}));
  // This is /about.html, the first in the list above: a page without inline scripts keeps its
  // entry, with an empty hash list.
  EXPECT_TRUE(packed->pages[0].hashes.empty());
}

}  // namespace
}  // namespace kestu::pack_assets
