/*
 * Flattens a working directory and an argument list into one run of UTF-16 units, and splits such
 * a run back. Position alone tells the texts apart: the first is the directory, each later one an
 * argument, so no count or length is sent.
 */
#include "shell/facilities/single_instance/copy_data_handover.h"

#include <string_view>

#include "windows/utf16.h"

namespace kestu::shell::single_instance {
namespace {

// Appends the text and its final NUL; false when Windows cannot carry it.
bool append_text(std::u16string& units, std::string_view utf8) {
  // An inner NUL would split one text into two on decoding.
  if (utf8.find('\0') != std::string_view::npos) return false;
  auto wide = windows::utf8_to_utf16(utf8);
  if (!wide) return false;
  units += *wide;
  units += u'\0';
  return true;
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_handover(const CopyDataHandover& handover) {
  if (handover.args.empty()) return fail("no arguments to hand over");
  std::u16string units;
  if (!append_text(units, handover.cwd)) {
    return fail("the working directory is not text that Windows can carry");
  }
  for (std::size_t i = 0; i < handover.args.size(); ++i) {
    if (!append_text(units, handover.args[i])) {
      return fail("argument " + std::to_string(i) + " is not text that Windows can carry");
    }
  }
  return windows::utf16_le_bytes(units);
}

std::optional<CopyDataHandover> decode_handover(std::span<const std::uint8_t> bytes) {
  auto units = windows::utf16_from_le_bytes(bytes);
  // With a final NUL required, the loop below leaves no unterminated tail unread.
  if (!units || units->empty() || units->back() != u'\0') return std::nullopt;
  std::vector<std::string> texts;
  std::size_t start = 0;
  // For the units d NUL a NUL NUL, end is 1, 3, then 4, giving "d", "a" and an empty argument; the
  // next search starts at the size and finds nothing.
  for (std::size_t end = units->find(u'\0'); end != std::u16string::npos;
       start = end + 1, end = units->find(u'\0', start)) {
    auto text = windows::utf16_to_utf8(std::u16string_view(*units).substr(start, end - start));
    if (!text) return std::nullopt;
    texts.push_back(std::move(*text));
  }
  if (texts.size() < 2) return std::nullopt;
  CopyDataHandover handover;
  handover.cwd = std::move(texts.front());
  handover.args.assign(std::make_move_iterator(texts.begin() + 1),
                       std::make_move_iterator(texts.end()));
  return handover;
}

}  // namespace kestu::shell::single_instance
