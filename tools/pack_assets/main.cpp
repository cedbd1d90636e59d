// kestu_pack_assets: packs a web client's build output folder into a C++
// source of constant data (the embedded asset table).
//
//   kestu_pack_assets --input DIR --output FILE.cpp [--function NAME]
//
// NAME defaults to embedded_asset_data. The output is only rewritten when it
// changes, so an unchanged folder compiles nothing again.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "pack_folder.h"
#include "source_writer.h"

namespace {

struct Options {
  std::string input;
  std::string output;
  std::string function = "embedded_asset_data";
};

bool valid_identifier(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

kestu::Result<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) return kestu::fail("missing value after " + std::string(flag));
    const std::string value = argv[++i];
    if (flag == "--input") {
      options.input = value;
    } else if (flag == "--output") {
      options.output = value;
    } else if (flag == "--function") {
      options.function = value;
    } else {
      return kestu::fail("unknown option " + std::string(flag));
    }
  }
  if (options.input.empty() || options.output.empty()) {
    return kestu::fail("usage: kestu_pack_assets --input DIR --output FILE.cpp [--function NAME]");
  }
  if (!valid_identifier(options.function)) {
    return kestu::fail("not a C++ identifier: " + options.function);
  }
  return options;
}

kestu::Status write_if_changed(const std::string& path, const std::string& text) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (old == text) return {};
    }
  }
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return kestu::fail("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    return kestu::fail("cannot replace " + path);
  }
  return {};
}

kestu::Status run(int argc, char** argv) {
  const auto options = KESTU_TRY(parse_options(argc, argv));
  const auto packed = KESTU_TRY(kestu::pack_assets::pack_folder(options.input));
  for (const auto& entry : packed.entries) {
    // Requests treat a backslash as a separator, so such a file is packed but never served.
    if (entry.key.find('\\') != std::string::npos) {
      std::fprintf(stderr, "kestu_pack_assets: warning: %s cannot be requested\n",
                   entry.key.c_str());
    }
  }
  return write_if_changed(options.output,
                          kestu::pack_assets::write_asset_source(packed, options.function));
}

}  // namespace

int main(int argc, char** argv) {
  const auto status = run(argc, argv);
  if (!status.ok()) {
    std::fprintf(stderr, "kestu_pack_assets: %s\n", status.error().c_str());
    return 1;
  }
  return 0;
}
