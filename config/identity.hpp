#pragma once
// The program's identity: the same values the pages use (web/identity.ts).
#include <string_view>

namespace corvanith::identity {
inline constexpr std::string_view app_identifier = "org.corvanith.desktop";
inline constexpr std::string_view native_host_name = "org.corvanith.native_host";
inline constexpr std::string_view firefox_addon_id = "browser@corvanith.org";
inline constexpr std::string_view default_server = "https://sync.corvanith.org";
inline constexpr std::string_view product_name = "Corvanith";
inline constexpr std::string_view product_name_lower = "corvanith";
inline constexpr std::string_view version = "0.1.12";
}  // namespace corvanith::identity
