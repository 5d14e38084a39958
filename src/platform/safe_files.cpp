/*
 * Opens, creates, reads and writes files and folders through descriptors, with failures returned
 * as error texts. The file openers share one path: open without following a link at the final
 * name, then let `regular_file` inspect what was really opened before the caller gets it. Folders
 * are opened one entry at a time below a parent descriptor, so a later rename of the parent does
 * not redirect the work.
 */
#include "platform/safe_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>

#include "platform/os_error.hpp"

namespace corvanith::platform {

namespace {

Error os_fail(int error_number) { return fail(os_error_text(error_number)); }

// One plain entry name: no separator, not "." or "..", no NUL.
bool is_entry_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos && !holds_nul(name);
}

// O_NONBLOCK keeps a FIFO from stalling the open; it is cleared once the file proved regular.
constexpr int common_open_flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

int open_flags(FileAccess access) {
  switch (access) {
    case FileAccess::read: return common_open_flags | O_RDONLY;
    case FileAccess::write_existing: return common_open_flags | O_WRONLY;
    case FileAccess::create_or_truncate: return common_open_flags | O_WRONLY | O_CREAT;
  }
  // Reached only by a value outside the enumerators, which then gets read access.
  return common_open_flags | O_RDONLY;
}

// The opened descriptor, once it proved to be a regular file, in blocking mode again.
Result<UniqueFd> regular_file(UniqueFd fd) {
  struct stat info {};
  // Asks the descriptor rather than the name, so replacing the entry after the open cannot change
  // what was checked.
  if (::fstat(fd.get(), &info) != 0) return fail(last_os_error_text());
  if (S_ISDIR(info.st_mode)) return os_fail(EISDIR);
  if (!S_ISREG(info.st_mode)) return os_fail(EINVAL);
  const int status = ::fcntl(fd.get(), F_GETFL);
  // F_SETFL replaces the status flags as a set, so the current ones are read first and only
  // O_NONBLOCK is taken out.
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return fail(last_os_error_text());
  return fd;
}

}  // namespace

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

Result<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
  if (holds_nul(path.native())) return os_fail(EINVAL);
  // Given a null buffer, realpath allocates the result with malloc, hence the free deleter. It
  // fails if any part of the path does not exist.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return fail(last_os_error_text());
  return std::filesystem::path(resolved.get());
}

Result<UniqueFd> open_folder(const std::filesystem::path& path, bool follow_link) {
  if (holds_nul(path.native())) return os_fail(EINVAL);
  // O_NOFOLLOW concerns only the last component; links earlier in the path are followed either
  // way.
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW);
  UniqueFd fd(::open(path.c_str(), flags));
  if (!fd) return fail(last_os_error_text());
  return fd;
}

Result<UniqueFd> open_folder_at(int parent_fd, const std::string& name) {
  if (!is_entry_name(name)) return os_fail(EINVAL);
  UniqueFd fd(::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return fail(last_os_error_text());
  return fd;
}

Result<UniqueFd> open_or_create_private_folder_at(int parent_fd, const std::string& name) {
  if (!is_entry_name(name)) return os_fail(EINVAL);
  // Remembers whether mkdirat made the folder, because the permissions of one that was already
  // there are left as they are.
  bool created = true;
  if (::mkdirat(parent_fd, name.c_str(), 0700) != 0) {
    if (errno != EEXIST) return fail(last_os_error_text());
    created = false;
  }
  auto fd = open_folder_at(parent_fd, name);
  if (!fd) return fd;
  // A default ACL on the parent could have widened the new folder; chmod narrows its mask again.
  if (created && ::fchmod(fd.value().get(), 0700) != 0) return fail(last_os_error_text());
  struct stat info {};
  if (::fstat(fd.value().get(), &info) != 0) return fail(last_os_error_text());
  // Holds for new and existing folders alike: the owner must be the effective user, with no group
  // or other bits. Mode 0700 passes, while 0750 & 077 leaves 050 and is refused.
  if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) return os_fail(EEXIST);
  return fd;
}

Result<UniqueFd> open_regular_file_at(int folder_fd, const std::string& name, FileAccess access, mode_t mode) {
  if (name.empty()) return os_fail(ENOENT);
  if (holds_nul(name)) return os_fail(EINVAL);
  // `mode` counts only when the flags include O_CREAT and the file is new; the umask narrows it.
  UniqueFd opened(::openat(folder_fd, name.c_str(), open_flags(access), mode));
  if (!opened) return fail(last_os_error_text());
  auto checked = regular_file(std::move(opened));
  if (!checked) return checked;
  // Emptied only now, so that a FIFO or device met under the name is never truncated.
  if (access == FileAccess::create_or_truncate && ::ftruncate(checked.value().get(), 0) != 0) {
    return fail(last_os_error_text());
  }
  return checked;
}

Result<std::optional<UniqueFd>> create_new_file_at(int folder_fd, const std::string& name, mode_t mode) {
  if (!is_entry_name(name)) return os_fail(EINVAL);
  // O_EXCL makes the check and the creation one step, so two callers cannot both create the same
  // name.
  UniqueFd opened(::openat(folder_fd, name.c_str(), common_open_flags | O_WRONLY | O_CREAT | O_EXCL, mode));
  if (!opened) {
    // A taken name is a success holding an empty optional, which lets the caller tell it from a
    // real failure.
    if (errno == EEXIST) return std::optional<UniqueFd>();
    return fail(last_os_error_text());
  }
  auto checked = regular_file(std::move(opened));
  if (!checked) return fail(checked.error());
  return std::optional<UniqueFd>(std::move(checked).value());
}

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error_text());
    }
    // A write may take fewer bytes than offered: of 10 bytes with 4 written, the loop goes on with
    // the other 6. Empty input makes no call and succeeds.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Reads from the descriptor's current offset, without rewinding. The size from fstat is only a
// first guess; the end is where read returns 0.
Result<std::string> read_to_end(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(last_os_error_text());
  try {
    std::string bytes;
    // One byte beyond the size, so that the end of an unchanged file is met without growing.
    bytes.resize(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1);
    std::size_t used = 0;
    for (;;) {
      // A 10-byte file starts with an 11-byte buffer: the first read usually fills 10, the next
      // finds the end. If the file grew and all 11 are filled, the buffer jumps to 65536 bytes and
      // doubles from there.
      if (used == bytes.size()) bytes.resize(std::max<std::size_t>(bytes.size() * 2, 64 * 1024));
      const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
      if (got < 0) {
        if (errno == EINTR) continue;
        return fail(last_os_error_text());
      }
      if (got == 0) break;
      used += static_cast<std::size_t>(got);
    }
    // Cuts off the unused tail, so the result holds just the bytes that were read.
    bytes.resize(used);
    return bytes;
  } catch (const std::bad_alloc&) {
    return os_fail(ENOMEM);
  } catch (const std::length_error&) {
    return os_fail(ENOMEM);
  }
}

}  // namespace corvanith::platform
