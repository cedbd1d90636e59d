// The program's resources (src/windows/resources) as the system reads them
// back from the probe executable, which carries them: the version block, the
// application manifest and the icon group 32512.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "context/default_icon.h"
#include "probe_process.h"
#include "shell/json.h"
#include "test_app.h"

namespace kestu::wine_tests {
namespace {

// Reads the version block, manifest and icon group out of the probe executable with the Win32
// resource calls and compares them with fixed values and the program's constants. The
// ProbeResources fixture maps the probe as data, so its tests look at stored bytes without running
// it. Two tests also start the probe and read its output, which shows what the loader and the icon
// code make of those same resources.
constexpr WORD kIconGroup = 32512;

// An empty result stands for both a file without version information and a failed read, so callers
// check for it before querying the block.
std::vector<std::uint8_t> version_block(const std::wstring& file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  std::vector<std::uint8_t> block(size);
  if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, block.data())) block.clear();
  return block;
}

// The path names one string table by language and code page in hex: 0409 and 04B0, which is 1200,
// the pair the Translation entry must list. The value points into the block, so it is copied out
// before returning. A missing field gives a marker text, which makes the comparison fail under
// that field's name.
std::string version_text(std::vector<std::uint8_t>& block, const std::wstring& field) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = L"\\StringFileInfo\\040904B0\\" + field;
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || value == nullptr) {
    return "<missing>";
  }
  std::wstring text(static_cast<const wchar_t*>(value));
  return utf8(text);
}

TEST(WindowsResources, VersionBlockCarriesTheProgramsIdentity) {
  auto block = version_block(probe_path());
  ASSERT_FALSE(block.empty()) << GetLastError();

  void* value = nullptr;
  UINT length = 0;
  // The root path yields the fixed-size part of the block; the pointer stays valid only as long as
  // the block does.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // 0.2.0.0: major and minor in the high word, patch and build in the low.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00000002u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
  // Each translation is two WORDs, language then code page, so four bytes mean exactly one.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(static_cast<const WORD*>(value)[0], 0x0409);
  EXPECT_EQ(static_cast<const WORD*>(value)[1], 1200);

  const struct {
    const wchar_t* field;
    std::string expected;
  } fields[] = {
      {L"CompanyName", context::kProductName},   {L"FileDescription", context::kProductName},
      {L"ProductName", context::kProductName},   {L"FileVersion", context::kVersion},
      {L"ProductVersion", context::kVersion},
  };
  for (const auto& f : fields) {
    EXPECT_EQ(version_text(block, f.field), f.expected) << utf8(f.field);
  }
  EXPECT_EQ(context::kProductName, std::string("Kestu"));
  EXPECT_EQ(context::kVersion, std::string("0.2.0"));
}

// The probe's file mapped for its resources only.
class ProbeResources : public testing::Test {
 protected:
  void SetUp() override {
    // Mapping as data runs none of the probe's code and resolves none of its imports.
    module_ = LoadLibraryExW(probe_path().c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << GetLastError();
  }
  void TearDown() override {
    // TearDown runs even after the assertion in SetUp fails, when there is no module to free.
    if (module_ != nullptr) FreeLibrary(module_);
  }

  // Returns a copy that outlives the mapping, built with the resource's size because icon data
  // contains NUL bytes. An absent resource gives an empty string.
  std::string resource(WORD id, LPCWSTR type) const {
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) return {};
    const void* data = LockResource(LoadResource(module_, found));
    return std::string(static_cast<const char*>(data), SizeofResource(module_, found));
  }

  HMODULE module_ = nullptr;
};

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A resource with a numeric name arrives as that number in the pointer itself, so the value is
// stored without being dereferenced. Returning TRUE keeps the enumeration going, so a second
// manifest would show up.
BOOL CALLBACK collect_name(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names) {
  reinterpret_cast<std::vector<ULONG_PTR>*>(names)->push_back(reinterpret_cast<ULONG_PTR>(name));
  return TRUE;
}

TEST_F(ProbeResources, ManifestDependsOnCommonControlsSixOnly) {
  std::vector<ULONG_PTR> names;
  EnumResourceNamesW(module_, RT_MANIFEST, collect_name, reinterpret_cast<LONG_PTR>(&names));
  EXPECT_EQ(names, std::vector<ULONG_PTR>{1}) << "one manifest, the one the loader reads";

  const std::string manifest = resource(1, RT_MANIFEST);
  ASSERT_FALSE(manifest.empty());
  EXPECT_EQ(count_of(manifest, "<dependency>"), 1u) << manifest;
  // With a single identity in the manifest, the attributes searched for below, in whatever order,
  // cannot be spread over several.
  EXPECT_EQ(count_of(manifest, "<assemblyIdentity"), 1u) << manifest;
  for (const char* attribute :
       {"type=\"win32\"", "name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
        "processorArchitecture=\"*\"", "publicKeyToken=\"6595b64144ccf1df\""}) {
    EXPECT_NE(manifest.find(attribute), std::string::npos) << attribute;
  }
  // And the loader honours it: the probe binds the side-by-side common
  // controls 6, not the system folder's.
  auto file = probe_output({"--common-controls-file"});
  ASSERT_TRUE(file);
  std::string lower;
  // Windows paths ignore case, so the path is lowered before searching. The unsigned char cast
  // matters because tolower is undefined for negative values other than EOF, which bytes of
  // non-ASCII UTF-8 can be.
  for (char ch : *file) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_NE(lower.find("\\winsxs\\"), std::string::npos) << *file;
  // The folder name carries the assembly's name, key token and version; stopping at "6.0." leaves
  // the build number open.
  EXPECT_NE(lower.find("_microsoft.windows.common-controls_6595b64144ccf1df_6.0."),
            std::string::npos)
      << *file;
}

#pragma pack(push, 2)
// One directory entry as stored in the group resource, ending in the ordinal of the RT_ICON
// resource that holds the image. The fields take 14 bytes; default alignment would pad the struct
// to 16 and shift each entry after the first.
struct GroupIconEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bit_count;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)
static_assert(sizeof(GroupIconEntry) == 14);

// PNG stores its integers high byte first: 00 00 01 00 reads as 256. Going through uint8_t keeps
// bytes from 80 up from being sign-extended. The caller makes sure four bytes exist at the offset.
std::uint32_t be32(const std::string& bytes, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])); };
  return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

TEST_F(ProbeResources, IconGroupHoldsSixPngImages) {
  const std::string group = resource(kIconGroup, RT_GROUP_ICON);
  ASSERT_GE(group.size(), 6u);
  WORD header[3];
  std::memcpy(header, group.data(), sizeof header);
  EXPECT_EQ(header[0], 0);
  EXPECT_EQ(header[1], 1);  // icons, not cursors
  ASSERT_EQ(header[2], 6);
  // 6 header bytes and 6 entries of 14 make 90, which keeps the copies in the loop inside the
  // group.
  ASSERT_EQ(group.size(), 6 + 6 * sizeof(GroupIconEntry));

  std::vector<std::uint32_t> sides;
  for (int i = 0; i < 6; ++i) {
    GroupIconEntry entry;
    std::memcpy(&entry, group.data() + 6 + i * sizeof(entry), sizeof(entry));
    // A side of 256 does not fit in a BYTE and is stored as 0.
    const std::uint32_t side = entry.width == 0 ? 256 : entry.width;
    sides.push_back(side);
    EXPECT_EQ(entry.height, entry.width);
    EXPECT_EQ(entry.bit_count, 32);
    EXPECT_EQ(entry.planes, 1);

    const std::string image = resource(entry.id, RT_ICON);
    ASSERT_EQ(image.size(), entry.bytes) << side;
    // The signature takes 8 bytes, the first chunk's length and type 8, and the IHDR data 13, so
    // 29 covers every offset read below.
    ASSERT_GE(image.size(), 29u);
    EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << side;
    EXPECT_EQ(image.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(image, 16), side);
    EXPECT_EQ(be32(image, 20), side);
    EXPECT_EQ(image[24], 8) << "8 bits a channel";
    EXPECT_EQ(image[25], 6) << "RGBA";
  }
  EXPECT_EQ(sides, (std::vector<std::uint32_t>{16, 24, 32, 48, 64, 256}));
}

// The program's default window icon, made from the PNG group, has the same
// pixels as the one this test executable makes from the artwork's bitmaps.
TEST(WindowsResources, DefaultWindowIconFromThePngGroup) {
  auto own = context::load_default_icon();
  ASSERT_TRUE(own);
  auto output = probe_output({"--default-icon"});
  ASSERT_TRUE(output);
  // With exceptions off, unparsable output becomes a discarded value that the next check reports
  // along with the text.
  auto probe_icon = shell::Json::parse(*output, nullptr, false);
  ASSERT_FALSE(probe_icon.is_discarded()) << *output;
  // Width, height and every RGBA byte are compared at once.
  EXPECT_EQ(probe_icon, icon_report(*own));
}

}  // namespace
}  // namespace kestu::wine_tests
