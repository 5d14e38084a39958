/*
 * Writes the contents to a file in a folder named from the process id and the clock, then hands
 * that file to a program. The folder descriptor from make_copy_folder is passed on to write_copy
 * and edit_in_office, so both reach the file through the same opened folder, while the started
 * program gets the full path. A failing step ends the call with its own error text. Only the
 * office branch waits for its program and can report a change.
 */
#include "documents/open_copy.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/json_text.hpp"
#include "base/utf8_lossy.hpp"
#include "documents/find_office.hpp"
#include "platform/child_process.hpp"
#include "platform/os_error.hpp"
#include "platform/safe_files.hpp"
#include "platform/user_folders.hpp"

namespace corvanith::documents {

namespace {

using platform::UniqueFd;

// The runtime folder (made with its missing parents, 0700, when absent) and the copy's own
// folder inside it, opened.
Result<UniqueFd> make_copy_folder(const std::filesystem::path& runtime, const std::string& folder_name) {
  struct stat info {};
  // Any stat failure leads to the creation attempt, not just absence; the error reported is then
  // the one from creating.
  if (::stat(runtime.c_str(), &info) != 0) {
    if (auto made = platform::create_private_folder(runtime); !made) return fail(made.error());
  }
  auto runtime_fd = platform::open_folder(runtime, /*follow_link=*/true);
  if (!runtime_fd) return runtime_fd;
  return platform::open_or_create_private_folder_at(runtime_fd.value().get(), folder_name);
}

Result<void> write_copy(int folder_fd, const std::string& file_name, const std::string& contents) {
  // The mode given here applies only to a file that is newly created. fchmod comes before
  // write_all, so the permissions are already 0600 when the first byte is written.
  auto file = platform::open_regular_file_at(folder_fd, file_name, platform::FileAccess::create_or_truncate, 0600);
  if (!file) return fail(file.error());
  // The file may have been there before with wider permissions.
  if (::fchmod(file.value().get(), 0600) != 0) return fail(platform::last_os_error_text());
  return platform::write_all(file.value().get(), contents);
}

Result<bool> edit_in_office(const std::filesystem::path& office, int folder_fd, const std::filesystem::path& copy_path,
                            const std::string& file_name, const std::string& contents) {
  auto end = platform::run_and_wait(office, {copy_path.native()});
  if (!end) return fail(end.error());
  // exit_code counts only when exited is set. Both kinds of failure give the same text, and the
  // copy is then not read back, so edits saved before the failure go unreported.
  if (!end.value().exited || end.value().exit_code != 0) return fail("editor_failed");
  // Read back by name in the same folder: an editor that replaced the file is seen, a link is not followed.
  auto file = platform::open_regular_file_at(folder_fd, file_name, platform::FileAccess::read, 0);
  if (!file) return fail(file.error());
  auto bytes = platform::read_to_end(file.value().get());
  if (!bytes) return fail(bytes.error());
  // The content decides, not the file's times: saving identical bytes gives false, while growing
  // from 3 to 4 bytes is settled by the size alone.
  return bytes.value().size() != contents.size() || bytes.value() != contents;
}

}  // namespace

std::string OpenResult::to_json() const {
  // Json does the quoting and escaping, so a quote or backslash in a file name cannot end its
  // string early.
  return "{\"dir\":" + to_compact_json(Json(dir)) + ",\"path\":" + to_compact_json(Json(path)) +
         ",\"app\":" + to_compact_json(Json(app)) + ",\"changed\":" + (changed ? "true" : "false") + "}";
}

Result<OpenResult> open_blocking(const std::string& file_name, const std::string& contents, bool use_office,
                                 const CopyContext& context) {
  // The name must be a single path component, since "a/b" or ".." would lead out of the copy's
  // folder. Anything else is refused before the disk is touched.
  if (file_name.empty() || file_name.find('/') != std::string::npos || platform::holds_nul(file_name) ||
      file_name == "." || file_name == "..") {
    return fail(platform::os_error_text(EINVAL));
  }
  // Looked for before anything is written: without the office program no decrypted copy is left behind.
  std::optional<std::filesystem::path> office;
  if (use_office) {
    office = find_office_exe(context.env);
    if (!office) return fail("no_plumewick");
  }
  const ClockReading now = context.clock();
  const std::filesystem::path runtime = runtime_dir(context.env);
  const std::uint32_t pid = context.process_id != 0 ? context.process_id : static_cast<std::uint32_t>(::getpid());
  const std::string folder_name = copy_folder_name(pid, now);
  const std::filesystem::path folder = runtime / folder_name;
  const std::filesystem::path copy_path = folder / file_name;

  auto folder_fd = make_copy_folder(runtime, folder_name);
  if (!folder_fd) return fail(folder_fd.error());
  if (auto written = write_copy(folder_fd.value().get(), file_name, contents); !written) return fail(written.error());

  // Starts as the answer for the default program, where changed stays false because nothing is
  // compared; the office branch overwrites both fields. These texts may be lossy, so the programs
  // are given copy_path itself.
  OpenResult result{utf8_lossy(folder.native()), utf8_lossy(copy_path.native()), "default", false};
  if (use_office) {
    auto changed = edit_in_office(*office, folder_fd.value().get(), copy_path, file_name, contents);
    if (!changed) return fail(changed.error());
    result.app = "plumewick";
    result.changed = changed.value();
    return result;
  }
  if (auto opened = context.launcher.open(copy_path); !opened) return fail(opened.error());
  return result;
}

}  // namespace corvanith::documents
