/*
 * Decides which decoder sees outside bytes, and sets the size limits for images. PNG data goes
 * straight to the platform decoder; for an ICO file one entry is picked first, and that entry's
 * own kind selects the format. Bytes with neither beginning are refused.
 */
#include "shell/image_decode.h"

#include <algorithm>
#include <string>

#include "shell/image_ico.h"

namespace kestu::shell {
namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint8_t kIcoHeader[] = {0, 0, 1, 0};  // reserved 0, type 1 (icon)

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
  // The length is compared first, so that std::equal never reads past the end of short input.
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

Status check_image_size(std::int64_t width, std::int64_t height) {
  const std::string dims = std::to_string(width) + " by " + std::to_string(height);
  if (width <= 0 || height <= 0) return fail("image of " + dims + " pixels has no pixels");
  if (width > kMaxImageSide || height > kMaxImageSide)
    return fail("image of " + dims + " pixels is wider or taller than " +
                std::to_string(kMaxImageSide));
  // The side limits keep this product at 1 GiB or less, so it cannot overflow. They do not suffice
  // alone: 8192 by 8192 is exactly 256 MiB and passes, 16384 by 16384 does not.
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 > kMaxImageBytes)
    return fail("image of " + dims + " pixels is larger than 256 MiB");
  return {};
}

bool has_png_signature(std::span<const std::uint8_t> bytes) {
  return starts_with(bytes, kPngSignature);
}

Result<IconImage> decode_image(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxImageBytes) return fail("image bytes are longer than 256 MiB");
  if (has_png_signature(bytes)) return decode_one_image(ImageFormat::Png, bytes);
  if (!starts_with(bytes, kIcoHeader)) return fail("unsupported image format: PNG or ICO expected");
  IcoEntry entry = KESTU_TRY(largest_ico_entry(bytes));
  return decode_one_image(
      entry.kind == IcoEntryKind::Png ? ImageFormat::Png : ImageFormat::SingleIco, entry.bytes);
}

}  // namespace kestu::shell
