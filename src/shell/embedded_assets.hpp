#pragma once
// The pages built into this program (generated at build time from web/dist by cmake/embedded_assets.cmake).
#include "shell/asset_table.hpp"

namespace corvanith::shell {

const AssetTable& embedded_assets();

}  // namespace corvanith::shell
