#pragma once
// The two windows, compiled in. Labels are how every other part addresses a window.
#include <array>
#include <optional>
#include <string_view>

namespace corvanith::config {

struct WindowSize {
  int width;
  int height;
};

struct WindowDefinition {
  std::string_view label;
  std::string_view page;  // asset path served on corvanith://app/
  std::string_view title;
  WindowSize size;
  std::optional<WindowSize> minimum_size;
  bool centered;
  bool resizable;
  bool decorations;
  bool visible_at_start;
  bool always_on_top;
  bool shown_in_taskbar;
  bool camera;  // the page may ask for the camera (QR-code import happens in the main window only)
};

inline constexpr WindowDefinition main_window{
    .label = "main",
    .page = "/index.html",
    .title = "Corvanith",
    .size = {1180, 760},
    .minimum_size = WindowSize{420, 480},
    .centered = false,
    .resizable = true,
    .decorations = true,
    .visible_at_start = true,
    .always_on_top = false,
    .shown_in_taskbar = true,
    .camera = true,
};

inline constexpr WindowDefinition quick_window{
    .label = "quick",
    .page = "/quick.html",
    .title = "Corvanith quick search",
    .size = {560, 380},
    .minimum_size = std::nullopt,
    .centered = true,
    .resizable = false,
    .decorations = false,
    .visible_at_start = false,
    .always_on_top = true,
    .shown_in_taskbar = false,
    .camera = false,
};

inline constexpr std::array<WindowDefinition, 2> windows{main_window, quick_window};

}  // namespace corvanith::config
