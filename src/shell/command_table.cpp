/*
 * Keeps commands by name in an ordered map and derives permission names from command names.
 */
#include "shell/command_table.hpp"

namespace corvanith::shell {

Result<void> CommandTable::add(std::string name, std::string permission, CommandBody body) {
  if (name.empty() || !body) return fail("a command needs a name and a body");
  // emplace would silently keep the first entry, so a duplicate is reported here.
  if (commands_.contains(name)) return fail("command " + name + " is already registered");
  commands_.emplace(std::move(name), Command{std::move(permission), std::move(body)});
  return {};
}

const Command* CommandTable::find(std::string_view name) const {
  const auto found = commands_.find(name);
  // The pointer stays valid while more commands are added, since map nodes do not move.
  return found == commands_.end() ? nullptr : &found->second;
}

std::string allow_permission_for(std::string_view command) {
  std::string permission = "allow-";
  for (const char c : command) permission += c == '_' ? '-' : c;
  return permission;
}

}  // namespace corvanith::shell
