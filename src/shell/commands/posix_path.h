// Path texts as POSIX writes them, handled as text only: nothing here looks
// at the file system. Empty segments and "." drop out, ".." takes back one
// segment (never above the root of an absolute path).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kestu::shell::commands::posix_path {

bool is_absolute(std::string_view path);

// Collapses repeated slashes, "." and ".."; keeps one trailing slash the
// path had. "" gives ".", "/" gives "/", "a/.." gives ".".
std::string normalize(std::string_view path);

// The non-empty segments joined with "/", then normalized; none gives ".".
std::string join(std::span<const std::string> segments);

// Right to left until a segment is absolute (cwd when none is), then
// normalized, without a trailing slash except the root's.
std::string resolve(std::span<const std::string> segments, std::string_view cwd);

// All but the last segment: "/a/b/" gives "/a", "a" gives ".", "/" gives "/".
std::string dirname(std::string_view path);

// The last segment, trailing slashes aside; ext is cut from its end when
// the segment ends with it and is longer. "/" gives "".
std::string basename(std::string_view path, std::string_view ext = {});

// From the last segment's last "." on: "a.tar.gz" gives ".gz", "a." gives
// "."; none for a segment without a dot or whose dots all lead (".bashrc").
std::string extname(std::string_view path);

}  // namespace kestu::shell::commands::posix_path
