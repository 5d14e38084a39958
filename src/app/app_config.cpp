/*
 * Assembles what the shell starts from: it checks that both window pages are embedded, then
 * registers the commands against the same shared services object it returns, so that what later
 * setup fills in there reaches them.
 */
#include "app/app_config.hpp"

#include "platform/secret_service.hpp"
#include "shell/embedded_assets.hpp"

namespace corvanith {

Result<AppConfig> build_app_config() {
  AppConfig config;
  config.assets = &shell::embedded_assets();
  for (const auto page : {"/index.html", "/quick.html"}) {
    if (!shell::find_asset(*config.assets, page)) return fail(std::string("the embedded pages lack ") + page);
  }
  config.dispatch = std::make_shared<dispatch::DispatchServices>();
  config.dispatch->keystore.secrets = platform::make_session_secret_service();
  if (auto added = dispatch::add_dispatched_commands(config.commands, config.dispatch); !added) return fail(added.error());
  return config;
}

}  // namespace corvanith
