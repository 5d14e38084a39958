#include "platform/default_app_launcher.hpp"

#include <gio/gio.h>

#include <cerrno>
#include <memory>

#include "platform/os_error.hpp"
#include "platform/safe_files.hpp"

namespace corvanith::platform {

namespace {

struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};

class GioDefaultAppLauncher final : public DefaultAppLauncher {
 public:
  Result<void> open(const std::filesystem::path& file) const override {
    if (holds_nul(file.native())) return fail(os_error_text(EINVAL));
    std::error_code error_code;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error_code);
    if (error_code) return fail(os_error_text(error_code.value()));
    GError* error = nullptr;
    // A file URI carries the path byte for byte; GIO spawns the program itself (no shell) and,
    // without DO_NOT_REAP_CHILD, through an intermediate child that it reaps at once.
    std::unique_ptr<gchar, GFreeDeleter> uri(g_filename_to_uri(absolute.c_str(), nullptr, &error));
    if (!uri) return take_error(error);
    if (!g_app_info_launch_default_for_uri(uri.get(), nullptr, &error)) return take_error(error);
    return {};
  }

 private:
  static Error take_error(GError* error) {
    std::string text = error && error->message ? error->message : "the file could not be opened";
    g_clear_error(&error);
    return fail(std::move(text));
  }
};

}  // namespace

const DefaultAppLauncher& gio_default_app_launcher() {
  static const GioDefaultAppLauncher launcher;
  return launcher;
}

}  // namespace corvanith::platform
