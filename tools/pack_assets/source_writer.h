// The generated C++ source that carries a packed folder as constant data.
#pragma once

#include <string>
#include <string_view>

#include "pack_folder.h"

namespace kestu::pack_assets {

// A translation unit defining `const AssetData& kestu::assets::<function>()`
// (see src/assets/asset_data.h). The streams are string literals, which
// compilers read far faster than brace lists of numbers.
std::string write_asset_source(const PackedFolder& packed, std::string_view function);

}  // namespace kestu::pack_assets
