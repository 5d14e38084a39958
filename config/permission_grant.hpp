#pragma once
// One row of the permission table: a permission and whether each window holds it.
#include <string_view>

namespace corvanith::config {

struct PermissionGrant {
  std::string_view permission;
  bool main;
  bool quick;
};

}  // namespace corvanith::config
