/*
 * Looks for a renderD* entry in the device folder and, when neither that nor the variable is
 * present, sets the variable to 1.
 */
#include "shell/gpu_less_rendering.hpp"

#include <cstdlib>
#include <system_error>

namespace corvanith::shell {

namespace {

bool has_render_node(const std::filesystem::path& dri_dir) {
  std::error_code error;
  // With an error_code, a missing or unreadable folder does not throw here; it counts as having no
  // render node.
  std::filesystem::directory_iterator entries(dri_dir, error);
  if (error) return false;
  for (const auto& entry : entries) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace

bool should_disable_dmabuf_renderer(const platform::Environment& environment, const std::filesystem::path& dri_dir) {
  if (environment.get(dmabuf_renderer_variable)) return false;  // the user's own choice stands
  return !has_render_node(dri_dir);
}

void choose_renderer_for_this_machine() {
  if (should_disable_dmabuf_renderer(platform::process_environment(), "/dev/dri")) {
    setenv(dmabuf_renderer_variable, "1", 0);
  }
}

}  // namespace corvanith::shell
