#include "store/store_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/os_error.hpp"
#include "platform/safe_files.hpp"
#include "platform/unique_fd.hpp"
#include "platform/user_folders.hpp"
#include "store/tokens_protection.hpp"

namespace corvanith::store {

namespace {

void report_link_in_place(const std::filesystem::path& path) {
  const std::string line = std::string(store_link_error_prefix) + path.string() + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The file's bytes; nothing when it is missing, unreadable or not a regular file. A link in its
// place is never followed: whoever planted it would choose what the program reads (a
// "nativeHost" that registers it with the browsers, for one). Settings readable by others are
// narrowed to this user on the way.
std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO in the file's place cannot stall the caller.
  platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (!file) {
    if (errno == ELOOP) report_link_in_place(path);
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if ((info.st_mode & 077) != 0) (void)::fchmod(file.get(), info.st_mode & 0700);
  auto bytes = platform::read_to_end(file.get());
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

// A fresh 0600 file every time: a stale temporary file (of another mode, or a link) is removed
// first rather than written through.
Result<void> write_temporary_file(const std::filesystem::path& temporary, std::string_view bytes) {
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return fail(platform::last_os_error_text());
  platform::UniqueFd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file) return fail(platform::last_os_error_text());
  auto outcome = [&]() -> Result<void> {
    if (auto written = platform::write_all(file.get(), bytes); !written) return written;
    if (::fsync(file.get()) != 0) return fail(platform::last_os_error_text());
    // Closed here rather than on the way out: a delayed write error may surface only now.
    if (::close(file.release()) != 0) return fail(platform::last_os_error_text());
    return {};
  }();
  if (!outcome) ::unlink(temporary.c_str());
  return outcome;
}

// Makes the rename itself durable; the data already is, so a failure here is not reported.
void sync_folder(const std::filesystem::path& folder) {
  platform::UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());
}

}  // namespace

std::filesystem::path temporary_path_for(const std::filesystem::path& path) {
  auto temporary = path;
  temporary.replace_extension(".json.tmp");
  return temporary;
}

StoreMap load_store_map(const std::filesystem::path& path) {
  StoreMap map;
  const auto bytes = read_regular_file(path);
  if (!bytes) return map;
  auto parsed = parse_json_strict(*bytes);
  if (!parsed || !parsed->is_object()) return map;
  map.members = std::move(*parsed);
  const auto tokens = map.members.find(tokens_member);
  if (tokens != map.members.end() && tokens->is_string()) {
    map.sealed_tokens = tokens->get<std::string>();
    map.members.erase(tokens);
  }
  return map;
}

Result<void> open_sealed_tokens(StoreMap& map, platform::SecretService& keyring) {
  if (!map.sealed_tokens) return {};
  auto opened = open_tokens(keyring, *map.sealed_tokens);
  switch (opened.outcome) {
    case OpenedTokens::Outcome::opened:
      map.members[tokens_member] = std::move(opened.value);
      map.sealed_tokens.reset();
      break;
    case OpenedTokens::Outcome::dropped:
      map.sealed_tokens.reset();
      break;
    case OpenedTokens::Outcome::no_key:
      break;
    case OpenedTokens::Outcome::unreachable:
      return fail(opened.error);
  }
  return {};
}

void drop_dead_tokens(StoreMap& map, platform::SecretService& keyring) {
  if (!map.sealed_tokens) return;
  // Only a check on the way to writing other keys: a locked keyring is not worth a prompt here.
  auto opened = open_tokens(keyring, *map.sealed_tokens, platform::SecretService::Unlock::never);
  if (opened.outcome == OpenedTokens::Outcome::dropped) map.sealed_tokens.reset();
}

Result<void> save_store_file(Store& store, const StoreMap& map) {
  const auto folder = store.path.parent_path();
  if (!folder.empty()) {
    if (auto made = platform::create_private_folder(folder); !made) return made;
  }

  Json file = map.members;
  if (const auto plain = map.members.find(tokens_member); plain != map.members.end()) {
    auto sealed = seal_tokens(*store.keyring, *plain);
    if (!sealed) return fail(sealed.error());
    file[tokens_member] = std::move(sealed.value());
  } else if (map.sealed_tokens) {
    file[tokens_member] = *map.sealed_tokens;
  }
  const std::string text = to_compact_json(file);

  const auto temporary = temporary_path_for(store.path);
  if (auto written = write_temporary_file(temporary, text); !written) return written;
  if (store.before_rename) store.before_rename();
  if (::rename(temporary.c_str(), store.path.c_str()) != 0) return fail(platform::last_os_error_text());
  sync_folder(folder);
  return {};
}

}  // namespace corvanith::store
