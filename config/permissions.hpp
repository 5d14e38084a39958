#pragma once
// Which window may call what. Every call from a page is checked against this table before anything
// runs; an operation that is not listed is refused. The commands and HTTP fetch, notifications,
// showing and focusing are the main window's alone; the quick window may hide itself, send and
// receive events and read the application's information.
#include <array>
#include <cstddef>
#include <string_view>

#include "command_list.hpp"
#include "permission_grant.hpp"

namespace corvanith::config {

// The shell's own operations; the commands' rows ("allow-" and the command's name with hyphens)
// come from the command list.
inline constexpr auto shell_grants = std::to_array<PermissionGrant>({
    // HTTP fetch, limited further by the fetch scope.
    {"http:allow-fetch", true, false},
    {"http:allow-fetch-send", true, false},
    {"http:allow-fetch-read-body", true, false},
    {"http:allow-fetch-cancel", true, false},
    {"http:allow-fetch-cancel-body", true, false},
    // Desktop notifications.
    {"notification:default", true, false},
    // The shell's window operations on the caller's own window.
    {"window:allow-show", true, false},
    {"window:allow-set-focus", true, false},
    {"window:allow-hide", true, true},
    // Application information and events: the shell's defaults, held by both windows.
    {"app:allow-name", true, true},
    {"app:allow-version", true, true},
    {"app:allow-identifier", true, true},
    {"event:allow-emit", true, true},
    {"event:allow-emit-to", true, true},
    {"event:allow-listen", true, true},
    {"event:allow-unlisten", true, true},
});

template <std::size_t Commands, std::size_t Shell>
constexpr std::array<PermissionGrant, Commands + Shell> joined_grants(const std::array<PermissionGrant, Commands>& commands,
                                                                      const std::array<PermissionGrant, Shell>& shell) {
  std::array<PermissionGrant, Commands + Shell> all{};
  std::size_t at = 0;
  for (const auto& grant : commands) all[at++] = grant;
  for (const auto& grant : shell) all[at++] = grant;
  return all;
}

inline constexpr auto permission_grants = joined_grants(command_grants, shell_grants);

// The only events a page may send; the shell's own events ("tray-lock", "native-ask", "quick-open")
// come from native code alone.
inline constexpr std::array<std::string_view, 3> page_events{"quick-ask", "quick-answer", "open-item"};

// Addresses the pages' HTTP fetch may reach: any https address; plain http only on this machine.
struct FetchScopeEntry {
  std::string_view scheme;
  std::string_view host;  // empty: any host
};

inline constexpr std::array<FetchScopeEntry, 3> fetch_scope_allow{{
    {"https", ""},
    {"http", "localhost"},
    {"http", "127.0.0.1"},
}};

}  // namespace corvanith::config
