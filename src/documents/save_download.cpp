#include "documents/save_download.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "base/utf8_lossy.hpp"
#include "documents/document_name.hpp"
#include "platform/os_error.hpp"
#include "platform/safe_files.hpp"
#include "platform/user_folders.hpp"

namespace corvanith::documents {

namespace {

// An empty or relative value names no home: joined with "Downloads" it would land in whatever
// folder the program happens to run in.
std::optional<std::filesystem::path> home_folder(const platform::Environment& env) {
  for (const char* variable : {"HOME", "USERPROFILE"}) {
    if (auto value = platform::absolute_path_variable(env, variable)) return value;
  }
  return std::nullopt;
}

// Like `mkdir -p` with the user's default permissions: a download folder is no secret.
Result<void> create_folders(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail(platform::os_error_text(error.value()));
  return {};
}

bool exists_following_links(int folder_fd, const std::string& name) {
  struct stat info {};
  return ::fstatat(folder_fd, name.c_str(), &info, 0) == 0;
}

}  // namespace

Result<std::filesystem::path> save_into_downloads(const std::string& file_name, std::string_view bytes,
                                                  SavedDocuments& saved, const platform::Environment& env) {
  const auto home = home_folder(env);
  if (!home) return fail("no_home");
  const std::filesystem::path folder = *home / "Downloads";
  if (platform::holds_nul(folder.native()) || platform::holds_nul(file_name)) {
    return fail(platform::os_error_text(EINVAL));
  }
  if (auto made = create_folders(folder); !made) return fail(made.error());
  // The folder is opened once and every name tried and written relative to it.
  auto folder_fd = platform::open_folder(folder, /*follow_link=*/true);
  if (!folder_fd) return fail(folder_fd.error());

  const NameParts parts = split_extension(file_name);
  for (std::uint64_t n = 1;; ++n) {
    const std::string candidate = numbered_name(parts, n);
    if (exists_following_links(folder_fd.value().get(), candidate)) continue;
    auto created = platform::create_new_file_at(folder_fd.value().get(), candidate, 0666);
    if (!created) return fail(created.error());
    // Taken meanwhile (or a dangling link stands there): move on rather than write through it.
    if (!created.value()) continue;
    const std::filesystem::path path = folder / candidate;
    if (auto written = platform::write_all(created.value()->get(), bytes); !written) return fail(written.error());
    if (auto canonical = platform::canonical_path(path)) saved.add(canonical.value());
    return path;
  }
}

void save_download(const CommandRequest& request, SavedDocuments& saved, const platform::Environment& env,
                   const BlockingRunner& runner, AnswerSink answer) {
  const shell::Bytes* body = raw_body(request);
  if (!body) return answer(CommandAnswer::error("bad_request"));
  answer_from_blocking_pool(
      runner, "save_blocking",
      [name = document_file_name(header(request, "x-name"), "download"), bytes = std::string(body->begin(), body->end()),
       &saved, &env]() {
        auto saved_path = save_into_downloads(name, bytes, saved, env);
        if (!saved_path) return CommandAnswer::error(saved_path.error());
        return CommandAnswer::json_text(to_compact_json(Json(utf8_lossy(saved_path.value().native()))));
      },
      std::move(answer));
}

}  // namespace corvanith::documents
