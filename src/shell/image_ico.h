// Reading an ICO file's icon directory: the decoder is handed one image of
// it, the largest, so no decoder's own choice among the entries (nor its
// handling of PNG entries) decides what the page gets.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

namespace kestu::shell {

enum class IcoEntryKind { Png, Bitmap };

struct IcoEntry {
  IcoEntryKind kind;
  // A PNG entry's bytes as they are; a bitmap entry wrapped in an ICO file
  // of its own with that one entry.
  std::vector<std::uint8_t> bytes;
};

// The largest entry (most pixels, then most bits a pixel) of ICO bytes.
Result<IcoEntry> largest_ico_entry(std::span<const std::uint8_t> ico);

}  // namespace kestu::shell
