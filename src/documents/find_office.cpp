/*
 * Looks for the office program in two places, the environment variable first and the programs
 * folder second, and hands back the first path that stat reports as something other than a folder.
 * An override that fails this test is no error: the search goes on to the folder.
 * plumewick_available reduces the outcome to a JSON boolean, so an unreadable folder and a missing
 * program both give false.
 */
#include "documents/find_office.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/safe_files.hpp"
#include "platform/user_folders.hpp"

namespace corvanith::documents {

namespace {

// An existing file, links followed, that is not a folder.
bool is_existing_file(const std::filesystem::path& path) {
  // c_str() ends at the first NUL, so without this test stat would examine a shorter path than the
  // one given.
  if (path.empty() || platform::holds_nul(path.native())) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// LOCALAPPDATA where it is set; otherwise the local application-data base folder stands in.
std::optional<std::filesystem::path> local_app_data(const platform::Environment& env) {
  if (const auto value = env.get("LOCALAPPDATA")) return std::filesystem::path(*value);
  auto base = platform::local_app_data_base(env);
  if (!base) return std::nullopt;
  return base.value();
}

struct DirCloser {
  void operator()(DIR* listing) const { ::closedir(listing); }
};

}  // namespace

std::optional<std::filesystem::path> find_office_exe(const platform::Environment& env) {
  if (const auto explicit_path = env.get("CORVANITH_OFFICE"); explicit_path && is_existing_file(*explicit_path)) {
    return std::filesystem::path(*explicit_path);
  }
  const auto base = local_app_data(env);
  if (!base || platform::holds_nul(base->native())) return std::nullopt;
  const std::filesystem::path programs = *base / "Programs";
  // opendir opens close-on-exec, so a program started meanwhile inherits nothing.
  std::unique_ptr<DIR, DirCloser> listing(::opendir(programs.c_str()));
  if (!listing) return std::nullopt;
  for (;;) {
    const dirent* entry = ::readdir(listing.get());
    // Null means the end of the listing or a read error, and both count as not found.
    if (!entry) return std::nullopt;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::filesystem::path candidate = programs / name / "office.exe";
    if (is_existing_file(candidate)) return candidate;
  }
}

CommandAnswer plumewick_available(const platform::Environment& env) {
  return CommandAnswer::json_text(find_office_exe(env) ? "true" : "false");
}

}  // namespace corvanith::documents
