/*
 * Looks up a path's extension in a fixed table to name its content type, with a generic binary
 * type for the rest.
 */
#include "shell/content_types.hpp"

#include <array>
#include <utility>

namespace corvanith::shell {

namespace {

// The size must equal the number of rows: a spare empty row would match files without an
// extension.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> types{{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".json", "application/json"},
    {".wasm", "application/wasm"},
    {".png", "image/png"},
    {".webp", "image/webp"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".txt", "text/plain"},
}};

// Looks at the last path segment only: "/v1.2/readme" gives an empty extension, "/app.min.js"
// gives ".js".
std::string_view extension_of(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
  const auto extension = extension_of(path);
  for (const auto& [ext, type] : types) {
    // The comparison is case-sensitive, so ".PNG" gets the fallback type.
    if (ext == extension) return type;
  }
  return "application/octet-stream";
}

bool is_html_page(std::string_view path) { return extension_of(path) == ".html"; }

}  // namespace corvanith::shell
