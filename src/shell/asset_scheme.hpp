#pragma once
// Serves the embedded pages on corvanith://app/ from memory: one origin for both windows, each file
// with the content type of its extension, each HTML page with the content security policy.
#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/asset_table.hpp"

namespace corvanith::shell {

inline constexpr std::string_view app_scheme = "corvanith";
inline constexpr std::string_view app_origin = "corvanith://app";
inline constexpr std::string_view app_url_prefix = "corvanith://app/";

// Registers the scheme on the context (secure, CORS-enabled). The table must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets);

// Whether the address is one of the app's own pages (the only place the web views may go).
bool is_app_url(std::string_view url);

}  // namespace corvanith::shell
