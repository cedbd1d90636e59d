// The web client packed into the executable (target kestu_asset_data).
#pragma once

#include "assets/asset_data.h"

namespace kestu::assets {

const AssetData& embedded_asset_data();

}  // namespace kestu::assets
