/*
 * Picks the best image of an ICO file and returns it in a form a decoder can take alone. The
 * directory is checked for length before its entries are scored, and the winner's data range
 * before it is copied. PNG data is returned as it is, while a bitmap gets a new one-entry
 * directory in front.
 */
#include "shell/image_ico.h"

#include "shell/image_decode.h"

namespace kestu::shell {
namespace {

constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;

// Little-endian, so it starts at the last byte: 0x34 0x12 gives 0x1234. The caller must have
// checked the range.
std::uint32_t read_le(std::span<const std::uint8_t> bytes, std::size_t at, int width) {
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | bytes[at + std::size_t(i)];
  return v;
}

void put_le(std::vector<std::uint8_t>& out, std::uint32_t v, int width) {
  for (int i = 0; i < width; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

}  // namespace

Result<IcoEntry> largest_ico_entry(std::span<const std::uint8_t> ico) {
  if (ico.size() < kDirectorySize) return fail("image does not decode: ICO directory cut short");
  const std::size_t count = read_le(ico, 4, 2);
  if (count == 0) return fail("image does not decode: ICO file without images");
  if (ico.size() < kDirectorySize + count * kEntrySize)
    return fail("image does not decode: ICO directory cut short");

  // Width and height bytes of 0 stand for 256.
  std::size_t best = 0;
  std::uint64_t best_score = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kDirectorySize + i * kEntrySize;
    const std::uint64_t width = ico[at] == 0 ? 256 : ico[at];
    const std::uint64_t height = ico[at + 1] == 0 ? 256 : ico[at + 1];
    // Area decides and the 16-bit field at offset 6 breaks ties: 32 by 32 with 32 there beats the
    // same size with 8, but loses to any 48 by 48.
    const std::uint64_t score = (width * height << 16) | read_le(ico, at + 6, 2);
    // Among equals the first entry wins. The area is at least 1, so some entry always beats the
    // initial 0.
    if (score > best_score) {
      best_score = score;
      best = at;
    }
  }
  const std::uint64_t size = read_le(ico, best + 8, 4);
  const std::uint64_t offset = read_le(ico, best + 12, 4);
  // Both values came from 32-bit fields, so their 64-bit sum cannot wrap round.
  if (size == 0 || offset + size > ico.size())
    return fail("image does not decode: ICO entry outside the file");
  const auto data = ico.subspan(std::size_t(offset), std::size_t(size));

  if (has_png_signature(data)) return IcoEntry{IcoEntryKind::Png, {data.begin(), data.end()}};

  IcoEntry entry{IcoEntryKind::Bitmap, {}};
  auto& out = entry.bytes;
  out.reserve(kDirectorySize + kEntrySize + data.size());
  put_le(out, 0, 2);  // reserved
  put_le(out, 1, 2);  // an icon
  put_le(out, 1, 2);  // one entry
  out.insert(out.end(), ico.begin() + std::ptrdiff_t(best),
             ico.begin() + std::ptrdiff_t(best + 8));  // sizes, colours, planes, bits
  put_le(out, std::uint32_t(size), 4);
  // The data now follows the single entry directly, at 6 + 16 = 22, whatever its offset was in the
  // source file.
  put_le(out, std::uint32_t(kDirectorySize + kEntrySize), 4);
  out.insert(out.end(), data.begin(), data.end());
  return entry;
}

}  // namespace kestu::shell
