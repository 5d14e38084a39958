#pragma once
// The compiled-in configuration the shell starts from: the embedded pages, the permission table and
// the command table.
#include <memory>

#include "commands/dispatcher.hpp"
#include "shell/asset_table.hpp"
#include "shell/command_table.hpp"
#include "shell/permission_table.hpp"

namespace corvanith {

struct AppConfig {
  const shell::AssetTable* assets = nullptr;
  shell::PermissionTable permissions;
  shell::CommandTable commands;
  // What the commands reach of the running app: the managed state registry the setup hook fills,
  // and the quick window once the windows exist.
  std::shared_ptr<dispatch::DispatchServices> dispatch;
};

// Builds the configuration; fails when the compiled-in parts do not fit together.
Result<AppConfig> build_app_config();

}  // namespace corvanith
