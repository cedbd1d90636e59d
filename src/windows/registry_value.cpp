// The parts of the registry's value formats that the program reads and writes.
#include "windows/registry.h"
#include "windows/utf16.h"

namespace kestu::windows {

std::string_view root_name(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

std::optional<std::uint32_t> dword_of(const RegistryValue& value) {
  if (value.data.size() != 4) return std::nullopt;
  // Each byte is widened to unsigned 32 bits before shifting. Left as a byte it would promote to
  // int, and a top byte of 0x80 or more does not fit there once shifted by 24.
  const auto byte = [&](std::size_t i) { return std::uint32_t{value.data[i]}; };
  // Data 01 02 00 00 gives 0x0201, that is 513, here, and 0x01020000 in the big-endian branch.
  if (value.type == kRegDword) return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  if (value.type == kRegDwordBigEndian) {
    return byte(3) | byte(2) << 8 | byte(1) << 16 | byte(0) << 24;
  }
  return std::nullopt;
}

std::optional<RegistryValue> string_value(std::string_view utf8) {
  auto units = utf8_to_utf16(utf8);
  if (!units) return std::nullopt;
  // The zero counts as data: "ab" is stored as 61 00 62 00 00 00, and an empty text as two zero
  // bytes.
  units->push_back(u'\0');
  return RegistryValue{kRegString, utf16_le_bytes(*units)};
}

}  // namespace kestu::windows
