/*
 * Works on slash-separated paths purely as text: no function here asks the file system, so
 * symbolic links are not followed and resolve needs the working directory handed in. join and
 * resolve first assemble one string and then pass it to normalize, which folds ".", ".." and
 * repeated slashes. dirname, basename and extname do not normalize; they only ignore trailing
 * slashes and cut the text.
 */
#include "shell/commands/posix_path.h"

#include <vector>

namespace kestu::shell::commands::posix_path {

bool is_absolute(std::string_view path) {
  return !path.empty() && path.front() == '/';
}

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = is_absolute(path);
  const bool trailing = path.back() == '/';
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  // After a final slash start equals path.size(), which yields one empty segment that is skipped.
  // When no slash is left, start moves past the size and the loop ends.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // A ".." removes the segment before it unless that is itself a kept "..". So "a/../../b"
      // gives "../b", while "/../a" gives "/a" because nothing lies above the root.
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(segment);  // a relative path may climb above its start
      }
      continue;
    }
    kept.push_back(segment);
  }
  // When all segments cancel out, a trailing slash still shows: "a/.." gives "." and "a/../" gives
  // "./".
  if (kept.empty()) return absolute ? "/" : trailing ? "./" : ".";
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  if (trailing) out += '/';
  return out;
}

std::string join(std::span<const std::string> segments) {
  std::string joined;
  for (const std::string& segment : segments) {
    // Skipping empty segments keeps a leading one from making the result absolute: "" and "a" give
    // "a", not "/a". With nothing left, normalize turns the empty text into ".".
    if (segment.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += segment;
  }
  return normalize(joined);
}

std::string resolve(std::span<const std::string> segments, std::string_view cwd) {
  std::string resolved;
  bool absolute = false;
  // Goes from the last segment to the first and stops at an absolute one, which makes earlier ones
  // irrelevant: "/a", "/b", "c" give "/b/c". cwd is put in front only if none was absolute.
  for (auto it = segments.rbegin(); it != segments.rend() && !absolute; ++it) {
    if (it->empty()) continue;
    resolved = resolved.empty() ? *it : *it + "/" + resolved;
    absolute = is_absolute(*it);
  }
  if (!absolute) resolved = resolved.empty() ? std::string(cwd) : std::string(cwd) + "/" + resolved;
  std::string out = normalize(resolved);
  // normalize keeps a trailing slash, which is dropped here except for the root itself.
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

namespace {
// The end of path without its trailing slashes, a lone root slash kept.
std::size_t end_without_trailing_slashes(std::string_view path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  return end;
}
}  // namespace

std::string dirname(std::string_view path) {
  if (path.empty()) return ".";
  const std::string_view trimmed = path.substr(0, end_without_trailing_slashes(path));
  std::size_t slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return ".";
  while (slash > 0 && trimmed[slash - 1] == '/') --slash;
  if (slash == 0) return "/";
  return std::string(trimmed.substr(0, slash));
}

std::string basename(std::string_view path, std::string_view ext) {
  std::string_view trimmed = path.substr(0, end_without_trailing_slashes(path));
  if (trimmed == "/") return "";
  const std::size_t slash = trimmed.rfind('/');
  std::string_view base = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  // The size test keeps a name that is nothing but the extension: ".txt" with ext ".txt" stays
  // ".txt".
  if (!ext.empty() && base.size() > ext.size() && base.ends_with(ext))
    base.remove_suffix(ext.size());
  return std::string(base);
}

std::string extname(std::string_view path) {
  const std::string base = basename(path);
  const std::size_t first_name_char = base.find_first_not_of('.');
  if (first_name_char == std::string::npos) return "";
  const std::size_t dot = base.rfind('.');
  // A dot among the leading ones starts no extension: ".profile" gives "", "a.tar.gz" gives ".gz"
  // and "a." gives ".".
  if (dot == std::string::npos || dot < first_name_char) return "";
  return base.substr(dot);
}

}  // namespace kestu::shell::commands::posix_path
