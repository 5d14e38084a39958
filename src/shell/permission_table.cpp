/*
 * Keeps the grants in a plain list and answers by scanning it for the permission's name.
 */
#include "shell/permission_table.hpp"

#include <algorithm>

namespace corvanith::shell {

PermissionTable::PermissionTable() : PermissionTable(config::permission_grants) {}

PermissionTable::PermissionTable(std::span<const config::PermissionGrant> grants)
    : grants_(grants.begin(), grants.end()) {}

bool PermissionTable::allows(std::string_view label, std::string_view permission) const {
  for (const auto& grant : grants_) {
    // The first grant with this name decides, and later ones with the same name are not read.
    if (grant.permission != permission) continue;
    if (label == "main") return grant.main;
    if (label == "quick") return grant.quick;
    return false;
  }
  return false;
}

// The new grant goes last, so it cannot override one already listed for the same permission.
PermissionTable PermissionTable::with(config::PermissionGrant grant) const {
  PermissionTable copy = *this;
  copy.grants_.push_back(grant);
  return copy;
}

bool page_may_emit(std::string_view event) {
  return std::ranges::find(config::page_events, event) != config::page_events.end();
}

}  // namespace corvanith::shell
