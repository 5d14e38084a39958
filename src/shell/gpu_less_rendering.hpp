#pragma once
// Without a GPU the web engine's DMA-BUF renderer ends up on shared-memory buffers anyway, after
// loading a software OpenGL stack (Mesa and LLVM) in the app and in its web process. Choosing the
// shared-memory renderer up front gives the same pixels and saves that work at every start.
#include <filesystem>

#include "platform/environment.hpp"

namespace corvanith::shell {

inline constexpr const char* dmabuf_renderer_variable = "WEBKIT_DISABLE_DMABUF_RENDERER";

// True when the DMA-BUF renderer should be turned off: the user has not chosen either way and
// the folder of render nodes (/dev/dri) holds no renderD* node.
bool should_disable_dmabuf_renderer(const platform::Environment& environment, const std::filesystem::path& dri_dir);

// Applies the choice above to the process environment. Call before any thread or web view exists:
// the web engine reads the variable once, and its processes inherit it.
void choose_renderer_for_this_machine();

}  // namespace corvanith::shell
