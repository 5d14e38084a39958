#include "platform/folder_wipe.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "platform/safe_files.hpp"
#include "platform/unique_fd.hpp"

namespace corvanith::platform {

namespace {

constexpr int max_attempts = 50;
// Each level holds one descriptor open; a deeper tree is left in place rather than exhausting them.
constexpr int max_depth = 128;
constexpr std::size_t zero_chunk = 1 << 20;

// The folder's entry names, read through a descriptor of its own so that the caller's stays
// untouched. Nothing when the folder cannot be listed; a listing that fails part-way keeps what
// was read until then.
std::optional<std::vector<std::string>> list_names(int folder_fd) {
  const int listing_fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return std::nullopt;
  DIR* listing = ::fdopendir(listing_fd);
  if (!listing) {
    ::close(listing_fd);
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (!entry) break;
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  return names;
}

void overwrite_with_zeros(int folder_fd, const std::string& name) {
  struct stat entry {};
  if (::fstatat(folder_fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(entry.st_mode)) return;
  // Opened without following a link and checked again, since the entry may have changed.
  auto file = open_regular_file_at(folder_fd, name, FileAccess::write_existing, 0);
  if (!file) return;
  struct stat opened {};
  // A second hard link means the same bytes live on outside the folder: they are not ours to zero.
  if (::fstat(file.value().get(), &opened) != 0 || opened.st_nlink != 1 || opened.st_size <= 0) return;
  // Written in place, not truncated first, so that the file's own blocks are the ones overwritten.
  const auto length = static_cast<std::size_t>(opened.st_size);
  const std::string zeros(std::min(length, zero_chunk), '\0');
  std::size_t done = 0;
  while (done < length) {
    const std::size_t part = std::min(zeros.size(), length - done);
    const ssize_t written = ::pwrite(file.value().get(), zeros.data(), part, static_cast<off_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

// Removes one entry by the retry rule; `flags` is AT_REMOVEDIR for a folder.
bool unlink_with_retry(int parent_fd, const std::string& name, int flags) {
  for (int attempt = 1;; ++attempt) {
    if (::unlinkat(parent_fd, name.c_str(), flags) == 0 || errno == ENOENT) return true;
    const bool worth_retrying = errno == EBUSY || (flags == AT_REMOVEDIR && (errno == ENOTEMPTY || errno == EEXIST));
    if (!worth_retrying || attempt == max_attempts) return false;
    ::sched_yield();
  }
}

bool remove_contents(int folder_fd, int depth);

bool remove_entry(int parent_fd, const std::string& name, int depth) {
  struct stat entry {};
  if (::fstatat(parent_fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(entry.st_mode)) return unlink_with_retry(parent_fd, name, 0);
  if (depth >= max_depth) return false;
  auto folder = open_folder_at(parent_fd, name);
  if (!folder) {
    // Gone meanwhile, or replaced by a link or file: remove what is there now, never follow it.
    if (::fstatat(parent_fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(entry.st_mode)) return unlink_with_retry(parent_fd, name, 0);
    return false;
  }
  if (!remove_contents(folder.value().get(), depth + 1)) return false;
  return unlink_with_retry(parent_fd, name, AT_REMOVEDIR);
}

bool remove_contents(int folder_fd, int depth) {
  const auto names = list_names(folder_fd);
  if (!names) return false;
  for (const auto& name : *names) {
    if (!remove_entry(folder_fd, name, depth)) return false;
  }
  return true;
}

}  // namespace

void overwrite_files_with_zeros(int folder_fd) {
  const auto names = list_names(folder_fd);
  if (!names) return;
  for (const auto& name : *names) overwrite_with_zeros(folder_fd, name);
}

bool remove_folder_contents(int folder_fd) { return remove_contents(folder_fd, 0); }

bool remove_empty_folder_at(int parent_fd, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || holds_nul(name)) {
    return false;
  }
  return unlink_with_retry(parent_fd, name, AT_REMOVEDIR);
}

}  // namespace corvanith::platform
