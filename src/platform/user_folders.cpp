/*
 * Works out per-user folder paths from environment variables and, on request, creates them on
 * disk. Path functions pick an XDG base and append the application identifier; the creating
 * variants pass that result through `created`, which makes the folder before handing the path
 * back. Errors travel along unchanged as `Result` values, so a missing home stops the chain before
 * the disk is touched.
 */
#include "platform/user_folders.hpp"

#include <cerrno>
#include <sys/stat.h>

#include "identity.hpp"
#include "platform/os_error.hpp"

namespace corvanith::platform {

namespace {

// An XDG base folder: the variable when it holds an absolute path, else HOME joined with the
// fallback, as the XDG base-directory rules say.
Result<std::filesystem::path> xdg_base(const Environment& env, const char* variable, const char* fallback) {
  // HOME is consulted only if this yields nothing: XDG_CONFIG_HOME="conf" with HOME="/home/u"
  // gives /home/u/.config.
  if (auto value = absolute_path_variable(env, variable)) return std::move(*value);
  const auto home = env.get("HOME");
  if (!home || home->empty()) return fail("no_home");
  return std::filesystem::path(*home) / fallback;
}

Result<std::filesystem::path> created(Result<std::filesystem::path> path) {
  if (!path) return path;
  if (auto made = create_private_folder(path.value()); !made) return fail(made.error());
  return path;
}

}  // namespace

std::optional<std::filesystem::path> absolute_path_variable(const Environment& env, const char* variable) {
  const auto value = env.get(variable);
  // The empty test must precede the look at the first character.
  if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
  return std::filesystem::path(*value);
}

Result<std::filesystem::path> roaming_app_data_path(const Environment& env) {
  auto base = xdg_base(env, "XDG_CONFIG_HOME", ".config");
  if (!base) return base;
  return base.value() / std::string(identity::app_identifier);
}

Result<std::filesystem::path> local_app_data_path(const Environment& env) {
  auto base = xdg_base(env, "XDG_DATA_HOME", ".local/share");
  if (!base) return base;
  return base.value() / std::string(identity::app_identifier);
}

Result<std::filesystem::path> local_app_data_base(const Environment& env) {
  return xdg_base(env, "XDG_DATA_HOME", ".local/share");
}

Result<std::filesystem::path> roaming_app_data_dir(const Environment& env) {
  return created(roaming_app_data_path(env));
}

Result<std::filesystem::path> local_app_data_dir(const Environment& env) {
  return created(local_app_data_path(env));
}

Result<void> create_private_folder(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  // For /a/b the pieces are "/", "a" and "b", so `partial` grows from / to /a to /a/b and parents
  // are made first.
  for (const auto& piece : folder) {
    partial /= piece;
    if (partial == partial.root_path()) continue;
    // An existing entry is accepted and keeps its mode; 0700 applies only to folders made here.
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return fail(last_os_error_text());
  }
  // EEXIST is also reported for a plain file, so the final path is checked. `stat` follows links,
  // so a link to a folder passes.
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return fail(last_os_error_text());
  if (!S_ISDIR(info.st_mode)) return fail(os_error_text(ENOTDIR));
  return {};
}

}  // namespace corvanith::platform
