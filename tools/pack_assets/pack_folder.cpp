/*
 * Turns a folder into sorted entries, page hashes and shared script hashes. Each file is listed,
 * read, hashed if it is a script, rewritten if it is HTML, and then compressed. The first failure
 * ends the run with an error and no partial result.
 */
#include "pack_folder.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "compress.h"
#include "html_normal_form.h"
#include "policy_hash.h"

namespace kestu::pack_assets {
namespace {

Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot open " + path.string());
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return fail("cannot read " + path.string());
  return bytes;
}

Result<std::vector<std::filesystem::path>> list_files(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    return fail("not a folder: " + folder.string());
  }
  std::vector<std::filesystem::path> files;
  // If opening the folder fails, the loop is skipped and the check after it reports the error.
  std::filesystem::recursive_directory_iterator it(folder, error), end;
  for (; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) files.push_back(it->path());
  }
  if (error) return fail("cannot list " + folder.string() + ": " + error.message());
  return files;
}

}  // namespace

bool is_html_key(std::string_view key) {
  return key.ends_with(".html") || key.ends_with(".htm");
}

Result<PackedFolder> pack_folder(const std::filesystem::path& folder) {
  const auto files = KESTU_TRY(list_files(folder));
  PackedFolder packed;
  for (const auto& file : files) {
    // For folder "dist", the file "dist/js/app.js" gets the key "/js/app.js"; generic_string gives
    // forward slashes on Windows too.
    const std::string key = "/" + file.lexically_relative(folder).generic_string();
    auto bytes = KESTU_TRY(read_file(file));

    // These bytes are packed unchanged, so the hash matches the script as served.
    if (key.ends_with(".js")) packed.shared_hashes.push_back(sha256_policy_hash(bytes));
    if (is_html_key(key)) {
      // Script hashes are taken from the normalised page, because that is the text which gets
      // packed.
      auto page = normalise_html(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      PackedPage entry{key, {}};
      for (const auto& script : page.inline_scripts) {
        auto hash = sha256_policy_hash(script);
        // The same script twice needs its hash once.
        if (std::find(entry.hashes.begin(), entry.hashes.end(), hash) == entry.hashes.end()) {
          entry.hashes.push_back(std::move(hash));
        }
      }
      packed.pages.push_back(std::move(entry));
      // This has to come before compression, so that the stream and the recorded size both
      // describe the rewritten page.
      bytes.assign(page.html.begin(), page.html.end());
    }
    auto stream = KESTU_TRY(brotli_compress(bytes, key));
    packed.entries.push_back({key, std::move(stream), bytes.size()});
  }

  // std::string compares through char_traits<char>, i.e. as unsigned bytes.
  const auto by_key = [](const auto& a, const auto& b) { return a.key < b.key; };
  // Directory iteration has no fixed order; sorting makes the same files give the same result each
  // time.
  std::sort(packed.entries.begin(), packed.entries.end(), by_key);
  std::sort(packed.pages.begin(), packed.pages.end(), by_key);
  std::sort(packed.shared_hashes.begin(), packed.shared_hashes.end());
  return packed;
}

}  // namespace kestu::pack_assets
