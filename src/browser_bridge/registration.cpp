/*
 * Switches the browsers' registration on or off by writing or removing two manifests and one
 * symbolic link per browser folder. native_setup picks the direction, and both directions derive
 * their paths from the same helpers, so switching off finds what switching on placed as long as
 * the environment is unchanged. A failure up to the second manifest ends the run with an error,
 * while a link that fails leaves no trace in the result. Nothing is remembered between calls.
 */
#include "browser_bridge/registration.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "browser_bridge/manifests.hpp"
#include "identity.hpp"
#include "platform/os_error.hpp"
#include "platform/unique_fd.hpp"
#include "platform/user_folders.hpp"

namespace corvanith::native {

namespace fs = std::filesystem;

namespace {

std::string link_name() { return std::string(identity::native_host_name) + ".json"; }

// XDG_CONFIG_HOME wins when it is absolute; otherwise HOME=/home/u gives /home/u/.config.
std::optional<fs::path> config_home(const platform::Environment& env) {
  if (auto value = platform::absolute_path_variable(env, "XDG_CONFIG_HOME")) return value;
  if (auto home = platform::absolute_path_variable(env, "HOME")) return *home / ".config";
  return std::nullopt;
}

// Creates or truncates the file and writes all of `bytes` into it.
Result<void> write_whole_file(const fs::path& path, std::string_view bytes) {
  // The mode 0600 counts only when the file is created; an existing file keeps its permissions.
  platform::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!file.valid()) return fail(platform::last_os_error_text());
  while (!bytes.empty()) {
    const ssize_t put = ::write(file.get(), bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    // A write that takes nothing sets no errno, so EIO stands in for it; looping on instead might
    // never end.
    if (put <= 0) return fail(platform::os_error_text(put < 0 ? errno : EIO));
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  // close can report a write error that came late, so its result counts. release gives up
  // ownership first, or the destructor would close the same number again.
  if (::close(file.release()) != 0) return fail(platform::last_os_error_text());
  return {};
}

// Points `link` at `target`, replacing whatever link or file stood there, in one rename.
void place_link(const fs::path& link, const fs::path& target) {
  if (!platform::create_private_folder(link.parent_path())) return;
  // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict for "." + std::string.
  std::string name = ".";
  // For a link "x.json" and process 42 the temporary name is ".x.json.42.tmp". It lies in the
  // link's own folder because rename cannot cross file systems.
  name += link.filename().string();
  name += '.';
  name += std::to_string(::getpid());
  name += ".tmp";
  const fs::path temporary = link.parent_path() / name;
  ::unlink(temporary.c_str());
  // symlink refuses a name that exists, which is why a leftover of the same name is unlinked
  // first.
  if (::symlink(target.c_str(), temporary.c_str()) != 0) return;
  // rename swaps the new link in atomically, so a browser sees either the old entry or the new
  // one; if it fails, the temporary link is removed.
  if (::rename(temporary.c_str(), link.c_str()) != 0) ::unlink(temporary.c_str());
}

Result<fs::path> manifest_folder(const platform::Environment& env) {
  // Firefox's link always lives under HOME, and a relative one would put links and manifests
  // wherever the program was started.
  if (!platform::absolute_path_variable(env, "HOME")) return fail(std::string(no_home_error));
  const auto folder = platform::roaming_app_data_path(env);
  if (!folder) return fail("unknown path");
  std::error_code error;
  // The manifest paths become link targets, and a relative target would be resolved from the
  // browser's folder instead of the current one.
  fs::path absolute = fs::absolute(folder.value(), error);
  if (error) return fail("unknown path");
  return absolute;
}

// Program path and folder are settled before anything is created, so a failure in either leaves
// the disk as it was.
Result<std::vector<fs::path>> register_hosts(const platform::Environment& env, const ProgramPathSource& program_path) {
  const Result<std::string> program = program_path();
  if (!program) return fail(program.error());
  const Result<fs::path> folder = manifest_folder(env);
  if (!folder) return fail(folder.error());
  const fs::path chrome_path = folder.value() / chrome_manifest_file;
  const fs::path firefox_path = folder.value() / firefox_manifest_file;

  if (auto made = platform::create_private_folder(folder.value()); !made) return fail(made.error());
  const Result<std::string> chrome = chrome_manifest(identity::native_host_name, program.value(), extension_ids_from(env));
  if (!chrome) return fail(chrome.error());
  if (auto written = write_whole_file(chrome_path, chrome.value()); !written) return fail(written.error());
  const Result<std::string> firefox = firefox_manifest(identity::native_host_name, program.value(), identity::firefox_addon_id);
  if (!firefox) return fail(firefox.error());
  if (auto written = write_whole_file(firefox_path, firefox.value()); !written) return fail(written.error());

  // Links come last, so each one is made only when the manifest it names has been written in full.
  for (const auto& row : browser_host_folders(env)) {
    place_link(row.folder / link_name(), row.manifest_file == firefox_manifest_file ? firefox_path : chrome_path);
  }
  return std::vector<fs::path>{chrome_path, firefox_path};
}

// Needs no program path and ignores the result of each unlink, so a second run succeeds like the
// first. unlink takes away the link itself, not the manifest it points to.
Result<std::vector<fs::path>> unregister_hosts(const platform::Environment& env) {
  const Result<fs::path> folder = manifest_folder(env);
  if (!folder) return fail(folder.error());
  for (const auto& row : browser_host_folders(env)) ::unlink((row.folder / link_name()).c_str());
  ::unlink((folder.value() / chrome_manifest_file).c_str());
  ::unlink((folder.value() / firefox_manifest_file).c_str());
  return std::vector<fs::path>{};
}

}  // namespace

// With XDG_CONFIG_HOME=/c and no usable HOME this yields just the four rows under /c.
std::vector<BrowserHostFolder> browser_host_folders(const platform::Environment& env) {
  std::vector<BrowserHostFolder> rows;
  if (const auto config = config_home(env)) {
    rows.push_back({"Chrome", *config / "google-chrome/NativeMessagingHosts", chrome_manifest_file});
    rows.push_back({"Chromium", *config / "chromium/NativeMessagingHosts", chrome_manifest_file});
    rows.push_back({"Edge", *config / "microsoft-edge/NativeMessagingHosts", chrome_manifest_file});
    rows.push_back({"Brave", *config / "BraveSoftware/Brave-Browser/NativeMessagingHosts", chrome_manifest_file});
  }
  if (const auto home = platform::absolute_path_variable(env, "HOME")) {
    rows.push_back({"Firefox", *home / ".mozilla/native-messaging-hosts", firefox_manifest_file});
  }
  return rows;
}

// readlink cuts a long path silently and adds no terminator, so a result that fills the buffer may
// be incomplete. A 300-byte path first returns 256 of 256, the buffer doubles to 512, and the next
// call returns 300, which fits and sets the final size.
Result<std::string> own_program_path() {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return fail(platform::last_os_error_text());
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

Result<std::vector<fs::path>> native_setup(bool on, const platform::Environment& env, const ProgramPathSource& program_path) {
  return on ? register_hosts(env, program_path) : unregister_hosts(env);
}

}  // namespace corvanith::native
