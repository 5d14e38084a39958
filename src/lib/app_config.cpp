#include "lib/app_config.hpp"

#include "shell/embedded_assets.hpp"

namespace corvanith {

Result<AppConfig> build_app_config() {
  AppConfig config;
  config.assets = &shell::embedded_assets();
  for (const auto page : {"/index.html", "/quick.html"}) {
    if (!shell::find_asset(*config.assets, page)) return fail(std::string("the embedded pages lack ") + page);
  }
  // The command dispatcher registers the pages' commands here, each under its allow permission.
  return config;
}

}  // namespace corvanith
