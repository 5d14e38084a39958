#pragma once
// The per-window permission table the shell consults before any call from a page runs.
#include <span>
#include <string_view>
#include <vector>

#include "permissions.hpp"

namespace corvanith::shell {

class PermissionTable {
 public:
  // The compiled-in table.
  PermissionTable();
  explicit PermissionTable(std::span<const config::PermissionGrant> grants);

  // Whether the window with this label holds the permission. Unknown labels hold nothing.
  bool allows(std::string_view label, std::string_view permission) const;

  // A copy with one more grant (the tests' own commands).
  PermissionTable with(config::PermissionGrant grant) const;

 private:
  std::vector<config::PermissionGrant> grants_;
};

// Whether a page may send this event (the window-to-window events only).
bool page_may_emit(std::string_view event);

}  // namespace corvanith::shell
