// The resource table, and the "image" and "resources" groups called from the
// page of "main" through the bridge on the test backend.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shell/app_state.h"
#include "shell/resource_table.h"
#include "shell_fixture.h"

#ifndef KESTU_ICON_DIR
#error "KESTU_ICON_DIR must name the folder of the program's icons"
#endif

namespace kestu::shell::test {
namespace {

// --- the table ---

TEST(ResourceTable, IdsStartAtOneAndAreNeverReused) {
  ResourceTable table;
  EXPECT_EQ(*table.add(std::make_shared<int>(10)), 1);
  EXPECT_EQ(*table.add(std::make_shared<int>(20)), 2);
  // The result holds a shared pointer, so closing the resource drops the table's share and leaves
  // this one valid.
  auto held = table.get<int>(1);
  ASSERT_TRUE(held.ok());
  EXPECT_TRUE(table.close(1).ok());
  EXPECT_EQ(**held, 10);  // a holder keeps its share after the close
  EXPECT_EQ(table.get<int>(1).error(), "resource 1 not found");
  EXPECT_EQ(table.close(1).error(), "resource 1 not found");
  EXPECT_EQ(table.close(0).error(), "resource 0 not found");
  // Id 1 is free by now, yet the next id is 3. Reuse would let a page holding a stale id reach
  // someone else's resource. Ids 2 and 3 remain, hence the size of 2.
  EXPECT_EQ(*table.add(std::make_shared<int>(30)), 3);
  EXPECT_EQ(**table.get<int>(2), 20);
  EXPECT_EQ(table.size(), 2u);
}

TEST(ResourceTable, AnotherKindIsNotFound) {
  ResourceTable table;
  auto rid = *table.add(std::make_shared<std::string>("texto"));
  // Asking with the wrong type gives the same message as an unknown id, and the resource stays
  // open for the right type.
  EXPECT_EQ(table.get<int>(rid).error(), "resource 1 not found");
  EXPECT_EQ(**table.get<std::string>(rid), "texto");
}

TEST(ResourceTable, ConcurrentAddsGetDistinctIds) {
  ResourceTable table;
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::vector<ResourceId>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // Each thread appends only to its own inner list, and the outer vector was sized before
        // the threads started, so the lists need no lock. The table is the only shared object
        // under test.
        ids[t].push_back(*table.add(std::make_shared<int>(i)));
        // Closing while other threads add shows that a close frees no id for reuse. Each thread
        // closes 250 of its 500, so 1000 of the 2000 resources are left.
        if (i % 2 == 0) {
          EXPECT_TRUE(table.close(ids[t].back()).ok());
        }
      }
    });
  for (auto& thread : threads) thread.join();
  std::set<ResourceId> all;
  for (const auto& list : ids) all.insert(list.begin(), list.end());
  // 2000 distinct ids with lowest 1 and highest 2000 leave no room for a gap or a duplicate.
  EXPECT_EQ(all.size(), std::size_t{kThreads * kEach});
  EXPECT_EQ(*all.begin(), 1);
  EXPECT_EQ(*all.rbegin(), kThreads * kEach);
  EXPECT_EQ(table.size(), std::size_t{kThreads * kEach / 2});
}

// --- images made of outside bytes ---

std::vector<std::uint8_t> read_file(const std::string& path) {
  // A file that cannot be opened gives an empty vector and no error, so a wrong icon folder shows
  // up only in the caller's checks.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Json byte_array(const std::vector<std::uint8_t>& bytes) {
  // Becomes a JSON array of numbers, the form in which a page passes bytes as an ordinary
  // argument.
  return Json(bytes);
}

// The CRC that PNG puts at the end of each chunk, computed bit by bit. A decoder may reject a
// chunk with a wrong one before it looks at the size the test is about.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The term 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
    // polynomial is mixed in only for a set bit, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Most significant byte first, as PNG requires: 20000 is written as 0x00, 0x00, 0x4e, 0x20.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, const char* type,
               const std::vector<std::uint8_t>& data) {
  // The length counts the data alone, while the CRC below covers the type and the data. An empty
  // IEND chunk therefore takes 12 bytes: 4 of length, 4 of type and 4 of CRC. The type must have
  // at least four characters.
  put_u32(out, std::uint32_t(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_u32(out, crc32(out.data() + start, out.size() - start));
}

// A PNG whose header claims width by height RGBA pixels; its data is short.
std::vector<std::uint8_t> png_header_only(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> ihdr;
  put_u32(ihdr, width);
  put_u32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  put_chunk(png, "IHDR", ihdr);
  // Far too little for the claimed pixels. An answer about the image's size thus shows that the
  // limits were applied without decoding the pixels.
  put_chunk(png, "IDAT", {0x78, 0x9c, 0x00});
  put_chunk(png, "IEND", {});
  return png;
}

// A 3 by 2 RGB PNG (no alpha: rows of 9 bytes, padded in memory) with known pixels.
std::vector<std::uint8_t> rgb_png(const std::vector<std::uint8_t>& rgb) {
  // The pixbuf borrows the caller's bytes without copying, so the vector must hold 2 rows of 9
  // bytes, 18 in all, and stay alive until the unref below.
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, 3, 2, 9, nullptr, nullptr);
  gchar* buffer = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
  // Copied out because the buffer belongs to GLib's allocator and has to go back through g_free.
  std::vector<std::uint8_t> png(buffer, buffer + size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return png;
}

class ImageCommandsTest : public ShellFixture {
 protected:
  void SetUp() override {
    Context context = test_context();
    // Each command is allowed for local pages of "main" only. A command left out of this list
    // would be refused by access control before its own checks are reached.
    for (const char* key : {"plugin:image|new", "plugin:image|from_bytes", "plugin:image|from_path",
                            "plugin:image|rgba", "plugin:image|size", "plugin:resources|close"})
      context.access.allowed[key] = {AccessEntry{.local = true, .windows = {"main"}}};
    start(std::move(context));
  }

  PageAnswer send(const std::string& cmd, const Json& payload) {
    return call(message(cmd, payload));
  }
  // Sends the bytes as base64 in a "bytes" field of the message itself, in place of a payload of
  // named arguments.
  PageAnswer send_bytes(const std::string& cmd, const std::vector<std::uint8_t>& bytes) {
    gchar* text = g_base64_encode(bytes.data(), bytes.size());
    Json msg{{"key", key_}, {"cmd", cmd}, {"bytes", text}, {"id", 1}};
    // The Json above made its own copy of the text, so it can be freed before the message is sent.
    g_free(text);
    return call(msg.dump());
  }
  Json ok(const std::string& cmd, const Json& payload) {
    // A refusal is reported with the command and its message, but the test goes on with the error
    // value in place of a result.
    auto answer = send(cmd, payload);
    EXPECT_TRUE(answer.ok) << cmd << ": " << answer.value;
    return answer.value;
  }
  static std::string text_of(const PageAnswer& answer) {
    EXPECT_FALSE(answer.ok) << answer.value;
    // An error that is not a string is dumped as JSON, so a mismatch still shows what came back.
    return answer.value.is_string() ? answer.value.get<std::string>() : answer.value.dump();
  }
  std::string refused(const std::string& cmd, const Json& payload) {
    return text_of(send(cmd, payload));
  }
};

TEST_F(ImageCommandsTest, ArgumentsAndBoundsAreChecked) {
  const Json pixel = Json::array({0, 0, 0, 0});
  // The rows also pin the order of the checks: rgba first, then width, height, the total size and
  // last the byte count. The 16384 by 16384 row passes only 4 bytes and is still refused for its
  // size, 1 GiB at 4 bytes a pixel; a 2 by 1 image needs 2 * 1 * 4 = 8 bytes.
  const std::pair<Json, const char*> cases[] = {
      {Json::object(), "invalid args `rgba` for command `plugin:image|new`: missing"},
      {{{"rgba", "AAAA"}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `plugin:image|new`: expected an array of numbers from 0 "
       "to 255"},
      {{{"rgba", {0, 0, 256, 0}}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `plugin:image|new`: expected an array of numbers from 0 "
       "to 255"},
      {{{"rgba", {0, -1, 0, 0}}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `plugin:image|new`: expected an array of numbers from 0 "
       "to 255"},
      {{{"rgba", {0, 1.5, 0, 0}}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `plugin:image|new`: expected an array of numbers from 0 "
       "to 255"},
      {{{"rgba", pixel}, {"height", 1}},
       "invalid args `width` for command `plugin:image|new`: missing"},
      {{{"rgba", pixel}, {"width", 0}, {"height", 1}},
       "invalid args `width` for command `plugin:image|new`: expected an integer from 1 to 16384"},
      {{{"rgba", pixel}, {"width", 16385}, {"height", 1}},
       "invalid args `width` for command `plugin:image|new`: expected an integer from 1 to 16384"},
      {{{"rgba", pixel}, {"width", 1}, {"height", -1}},
       "invalid args `height` for command `plugin:image|new`: expected an integer from 1 to 16384"},
      {{{"rgba", pixel}, {"width", 1}, {"height", "1"}},
       "invalid args `height` for command `plugin:image|new`: expected an integer"},
      {{{"rgba", pixel}, {"width", 16384}, {"height", 16384}},
       "image of 16384 by 16384 pixels is larger than 256 MiB"},
      {{{"rgba", pixel}, {"width", 2}, {"height", 1}},
       "rgba holds 4 bytes but a 2 by 1 image needs 8"},
  };
  for (const auto& [payload, text] : cases)
    EXPECT_EQ(refused("plugin:image|new", payload), text) << payload;

  // This command needs named arguments, so raw bytes are refused with a message of their own and
  // not as a missing rgba.
  EXPECT_EQ(text_of(send_bytes("plugin:image|new", {0, 0, 0, 0})),
            "invalid args `rgba` for command `plugin:image|new`: expected a value but the call "
            "used a bytes payload");

  // The side limit and the size limit are separate. 20000 by 1 needs only 80000 bytes but is too
  // wide; 16000 by 16000 has allowed sides but needs 1024000000 bytes, far over 256 MiB. The last
  // row is a 22-byte ICO whose single entry claims 8 bytes at offset 22, exactly where the file
  // ends.
  const std::pair<Json, const char*> decode_cases[] = {
      {Json::object(), "invalid args `bytes` for command `plugin:image|from_bytes`: missing"},
      {{{"bytes", Json::array()}}, "unsupported image format: PNG or ICO expected"},
      {{{"bytes", {71, 73, 70, 56, 57, 97}}}, "unsupported image format: PNG or ICO expected"},
      {{{"bytes", byte_array(png_header_only(20000, 1))}},
       "image of 20000 by 1 pixels is wider or taller than 16384"},
      {{{"bytes", byte_array(png_header_only(16000, 16000))}},
       "image of 16000 by 16000 pixels is larger than 256 MiB"},
      {{{"bytes", {0, 0, 1, 0, 0, 0}}}, "image does not decode: ICO file without images"},
      {{{"bytes", {0, 0, 1, 0, 1, 0}}}, "image does not decode: ICO directory cut short"},
      {{{"bytes", {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 8, 0, 0, 0, 22, 0, 0, 0}}},
       "image does not decode: ICO entry outside the file"},
  };
  for (const auto& [payload, text] : decode_cases)
    EXPECT_EQ(refused("plugin:image|from_bytes", payload), text) << payload;

  // Cut short: the decoder's own reason follows.
  auto cut = read_file(KESTU_ICON_DIR "/32x32.png");
  // Half the file keeps the signature and header, so the format and size checks pass and the
  // failure comes from decoding. Only the start of the message is compared, since the rest is the
  // decoder's wording.
  cut.resize(cut.size() / 2);
  EXPECT_EQ(
      refused("plugin:image|from_bytes", {{"bytes", cut}}).rfind("image does not decode: ", 0), 0u);

  // No file of the machine is read for a page.
  EXPECT_EQ(refused("plugin:image|from_path", {{"path", KESTU_ICON_DIR "/32x32.png"}}),
            "reading files is not allowed for pages");
  // A missing path is reported as such, so the argument check comes before the general refusal.
  EXPECT_EQ(refused("plugin:image|from_path", Json::object()),
            "invalid args `path` for command `plugin:image|from_path`: missing");

  // Nothing failed above took an id.
  EXPECT_EQ(app().inner().resources.size(), 0u);
}

TEST_F(ImageCommandsTest, PngAndIcoDecodeFromBytes) {
  // Known pixels, rows of 9 bytes in the file: alpha comes out opaque.
  const std::vector<std::uint8_t> rgb = {255, 0,  0,  0,  255, 0,  0,  0,  255,
                                         10,  20, 30, 40, 50,  60, 70, 80, 90};
  Json rid = ok("plugin:image|from_bytes", {{"bytes", rgb_png(rgb)}});
  EXPECT_EQ(ok("plugin:image|size", {{"rid", rid}}), (Json{{"width", 3}, {"height", 2}}));
  std::vector<std::uint8_t> rgba;
  // Builds the expected answer by adding an alpha of 255 to each RGB triple: 18 bytes become 24.
  // Row padding leaking into the result would break the comparison.
  for (std::size_t i = 0; i < rgb.size(); i += 3)
    rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
  EXPECT_EQ(ok("plugin:image|rgba", {{"rid", rid}}), Json(rgba));

  // The program's icon, as an array and as the bridge's raw bytes: the same image.
  const auto png = read_file(KESTU_ICON_DIR "/32x32.png");
  ASSERT_FALSE(png.empty());
  Json from_array = ok("plugin:image|from_bytes", {{"bytes", png}});
  auto raw = send_bytes("plugin:image|from_bytes", png);
  ASSERT_TRUE(raw.ok) << raw.value;
  // Decoding the same file twice makes two resources, each with its own id, even though the pixels
  // compared below are equal.
  EXPECT_NE(from_array, raw.value);
  EXPECT_EQ(ok("plugin:image|size", {{"rid", raw.value}}), (Json{{"width", 32}, {"height", 32}}));
  Json pixels = ok("plugin:image|rgba", {{"rid", from_array}});
  EXPECT_EQ(pixels.size(), 32u * 32u * 4u);
  EXPECT_EQ(pixels, ok("plugin:image|rgba", {{"rid", raw.value}}));

  // The program's ICO: its largest image is a PNG of 256 by 256; without that
  // entry (the directory's count cut to five), a bitmap of 64 by 64.
  auto ico = read_file(KESTU_ICON_DIR "/icon.ico");
  ASSERT_GE(ico.size(), 6u);
  // Byte 4 is the low byte of the ICO's image count. The test lowers it to 5 to hide the last
  // entry, so it has to know that the file starts out with 6.
  ASSERT_EQ(ico[4], 6);
  for (auto [count, side] : {std::pair{6, 256}, std::pair{5, 64}}) {
    ico[4] = std::uint8_t(count);
    Json ico_rid = ok("plugin:image|from_bytes", {{"bytes", ico}});
    EXPECT_EQ(ok("plugin:image|size", {{"rid", ico_rid}}),
              (Json{{"width", side}, {"height", side}}));
    Json ico_pixels = ok("plugin:image|rgba", {{"rid", ico_rid}});
    ASSERT_EQ(ico_pixels.size(), std::size_t(side * side * 4));
    // Index of the alpha byte at the centre. For a side of 64, row 32 starts at 8192, column 32
    // adds 128 and alpha adds 3, giving 8323.
    EXPECT_NE(ico_pixels[std::size_t(side * side * 2 + side * 2 + 3)], 0) << side;  // centre opaque
  }
}

TEST_F(ImageCommandsTest, RidLifecycle) {
  const std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  // 1 by 2 pixels at 4 bytes each match the 8 bytes above.
  const Json made = {{"rgba", pixels}, {"width", 1}, {"height", 2}};
  EXPECT_EQ(ok("plugin:image|new", made), 1);
  // The same content sent again is a new resource, not a second reference to the first.
  EXPECT_EQ(ok("plugin:image|new", made), 2);
  EXPECT_EQ(ok("plugin:image|rgba", {{"rid", 1}}), Json(pixels));
  EXPECT_EQ(ok("plugin:image|size", {{"rid", 1}}), (Json{{"width", 1}, {"height", 2}}));

  // A successful close answers null. From then on id 1 is unknown to all three commands, a second
  // close included, while id 2 is unaffected.
  EXPECT_EQ(ok("plugin:resources|close", {{"rid", 1}}), nullptr);
  for (const char* cmd : {"plugin:image|rgba", "plugin:image|size", "plugin:resources|close"})
    EXPECT_EQ(refused(cmd, {{"rid", 1}}), "resource 1 not found") << cmd;
  EXPECT_EQ(ok("plugin:image|size", {{"rid", 2}}), (Json{{"width", 1}, {"height", 2}}));
  EXPECT_EQ(ok("plugin:image|new", made), 3);  // 1 is not handed out again

  // Resource 2 is still open, so this refusal is about the type: a number written as a string is
  // not converted.
  EXPECT_EQ(refused("plugin:image|rgba", {{"rid", "2"}}),
            "invalid args `rid` for command `plugin:image|rgba`: expected an integer");
  EXPECT_EQ(refused("plugin:resources|close", Json::object()),
            "invalid args `rid` for command `plugin:resources|close`: missing");
}

}  // namespace
}  // namespace kestu::shell::test
