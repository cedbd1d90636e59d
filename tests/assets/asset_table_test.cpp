#include "assets/asset_table.h"

#include <gtest/gtest.h>

#include "fixture_table.h"

namespace kestu::assets {
namespace {

using testing::bytes;
using testing::fixture_file;
using testing::text;

// These two come back for any key, even an unknown one. They stand in byte order, "RL" before
// "Rw", which the expected lists below rely on.
constexpr std::string_view kAppJsHash = "'sha256-RLq3mHiS66gVm58q0Wh9UBxE2dxJUwZ1od8mvz2bJB8='";
constexpr std::string_view kUtilJsHash = "'sha256-Rwf4C/ccSHSanyuc8NdRsG0q35ebyv3ehegoIANGqeg='";
// Of `console.log("a < b && c");` and "\n  window.carregado = true;\n".
constexpr std::string_view kInlineHash1 = "'sha256-NCjDJ3Y4iAZe+UCDyPXYteY3F+MrEFbCKC6DFx5ot4w='";
constexpr std::string_view kInlineHash2 = "'sha256-liy6KK6u1q4Y1fYxtUqmSXKmquuQij1WHPQD7/2U4WM='";

// Reduces hashes to their texts for comparison, checking on the way that each one is for scripts.
std::vector<std::string> texts(const std::vector<shell::PolicyHash>& hashes) {
  std::vector<std::string> out;
  for (const auto& hash : hashes) {
    EXPECT_EQ(hash.kind, shell::PolicyHash::Script);
    // The opening quote and "sha256-" take 8 characters, the base64 of 32 bytes takes 44 and the
    // closing quote 1, which makes 53.
    EXPECT_EQ(hash.text.size(), 53u);
    out.push_back(hash.text);
  }
  return out;
}

TEST(AssetTable, ListsEveryFileOnceInByteOrderOfKey) {
  const AssetTable table(fixture_asset_data());
  std::vector<std::string> keys;
  for (const auto& asset : table.list_assets()) keys.emplace_back(asset.key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"/about.html", "/app.js", "/data/config.json",
                                      "/docs/index.html", "/index.html", "/lib/util.js",
                                      "/logo.png", "/noise.bin", "/nonce.html", "/style.css"}));
}

TEST(AssetTable, FilesReadBackAsTheyAre) {
  const AssetTable table(fixture_asset_data());
  for (const auto& asset : table.list_assets()) {
    // Pages are stored in a normalised form, so their bytes may differ from the file on disk.
    if (asset.key.ends_with(".html")) continue;  // rewritten; see below
    SCOPED_TRACE(std::string(asset.key));
    const auto read = table.read_asset(asset.key);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, fixture_file(std::string(asset.key)));
  }
}

// read_asset decodes straight into a buffer of this size.
TEST(AssetTable, PackerRecordsEachFilesServedSize) {
  const AssetTable table(fixture_asset_data());
  for (const auto& asset : table.list_assets()) {
    SCOPED_TRACE(std::string(asset.key));
    const auto read = table.read_asset(asset.key);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(table.find(asset.key)->served_size, read->size());
  }
}

TEST(AssetTable, IncompressibleFileIsStillAStream) {
  const AssetTable table(fixture_asset_data());
  const auto original = fixture_file("/noise.bin");
  for (const auto& asset : table.list_assets()) {
    if (asset.key != "/noise.bin") continue;
    // Packing makes this file larger than it was. It must still go through the decoder like the
    // others, so reading it has to give the original bytes and not the stored ones.
    EXPECT_GT(asset.bytes.size(), original.size());
  }
  EXPECT_EQ(table.read_asset("/noise.bin"), original);
}

TEST(AssetTable, PagesAreStoredInTheSerializersNormalForm) {
  const AssetTable table(fixture_asset_data());
  const auto page = table.read_asset("/index.html");
  ASSERT_TRUE(page.has_value());
  // Text and attribute values are escaped (&amp;, &quot;, &nbsp;), while script contents keep
  // their bare < and &&. A change inside a script would no longer match its hash.
  EXPECT_EQ(text(*page),
            "<!DOCTYPE html><html lang=\"pt-BR\"><head>\n"
            "<meta charset=\"utf-8\">\n"
            "<title>Fixture &amp; página</title>\n"
            "<script type=\"module\" crossorigin=\"\" src=\"/app.js\"></script>\n"
            "<script>console.log(\"a < b && c\");</script>\n"
            "</head>\n"
            "<body class=\"principal\">\n"
            "<p id=\"x\" data-q=\"diz &quot;oi&quot;\">um&nbsp;dois<br>três</p>\n"
            "<script>\n  window.carregado = true;\n</script>\n"
            "\n\n\n</body></html>");
  EXPECT_EQ(text(*table.read_asset("/docs/index.html")),
            "<!DOCTYPE html><html><head><title>Docs</title></head><body><p>Documentação\n"
            "</p></body></html>");
}

TEST(AssetTable, KeysMatchExactly) {
  const AssetTable table(fixture_asset_data());
  EXPECT_TRUE(table.read_asset("/app.js").has_value());
  // Near misses of a real key: other case, no leading slash, a trailing slash, one character
  // short, one too many, then the empty key and the bare root.
  for (std::string_view key : {"/App.js", "app.js", "/app.js/", "/app.j", "/app.jss", "", "/"}) {
    EXPECT_FALSE(table.read_asset(key).has_value()) << key;
  }
}

TEST(AssetTable, SharedHashesComeFirstInByteOrderThenThePagesOwn) {
  const AssetTable table(fixture_asset_data());
  const std::vector<std::string> shared{std::string(kAppJsHash), std::string(kUtilJsHash)};

  // The page's own hashes follow the shared ones, so the expected list is built by appending to a
  // copy of these.
  auto index = shared;
  index.emplace_back(kInlineHash1);
  index.emplace_back(kInlineHash2);
  EXPECT_EQ(texts(table.page_policy_hashes("/index.html")), index);

  // A page without inline scripts, a file that is no page, an unknown key.
  for (std::string_view key : {"/about.html", "/app.js", "/nowhere.html"}) {
    EXPECT_EQ(texts(table.page_policy_hashes(key)), shared) << key;
  }
}

// A table over hand-made streams: one good, the rest damaged in different ways.
class DamagedStreams : public ::testing::Test {
 protected:
  // Copies the packed bytes of one fixture file so that the tests can cut and extend them. If the
  // file were not listed, the empty result would stop SetUp at its size check.
  static std::vector<std::uint8_t> good_stream() {
    const AssetTable fixture(fixture_asset_data());
    for (const auto& asset : fixture.list_assets()) {
      if (asset.key == "/style.css") return {asset.bytes.begin(), asset.bytes.end()};
    }
    return {};
  }

  void SetUp() override {
    good_ = good_stream();
    ASSERT_GT(good_.size(), 4u);
    truncated_.assign(good_.begin(), good_.end() - 3);
    trailing_ = good_;
    trailing_.push_back(0);
    garbage_ = bytes("this is not brotli at all, not even close");
    records_ = {
        {"/empty", garbage_.data(), 0},
        {"/garbage", garbage_.data(), garbage_.size()},
        {"/good", good_.data(), good_.size()},
        // A recorded size is where the buffer starts, not a promise.
        {"/good-recorded-long", good_.data(), good_.size(), 1 << 20},
        {"/good-recorded-short", good_.data(), good_.size(), 1},
        {"/trailing", trailing_.data(), trailing_.size()},
        {"/truncated", truncated_.data(), truncated_.size()},
    };
    data_ = AssetData{records_, {}, {}};
  }

  std::vector<std::uint8_t> good_, truncated_, trailing_, garbage_;
  std::vector<AssetRecord> records_;
  AssetData data_;
};

TEST_F(DamagedStreams, ReadAsMissing) {
  const AssetTable table(data_);
  for (std::string_view key : {"/good", "/good-recorded-short", "/good-recorded-long"}) {
    EXPECT_EQ(table.read_asset(key), fixture_file("/style.css")) << key;
  }
  for (std::string_view key : {"/empty", "/garbage", "/trailing", "/truncated"}) {
    EXPECT_FALSE(table.read_asset(key).has_value()) << key;
  }
  EXPECT_TRUE(table.page_policy_hashes("/good").empty());
}

}  // namespace
}  // namespace kestu::assets
