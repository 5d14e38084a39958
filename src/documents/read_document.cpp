/*
 * Authorizes the requested path first and answers a refusal directly, without using the pool. The
 * work then opens the canonical path that the check produced, not the text that was requested.
 */
#include "documents/read_document.hpp"

#include <fcntl.h>

#include "documents/authorize_path.hpp"
#include "platform/safe_files.hpp"

namespace corvanith::documents {

Result<std::string> read_blocking(const std::filesystem::path& canonical_path) {
  // AT_FDCWD matters only for a relative path; an absolute one ignores it.
  auto file = platform::open_regular_file_at(AT_FDCWD, canonical_path.native(), platform::FileAccess::read, 0);
  if (!file) return fail(file.error());
  return platform::read_to_end(file.value().get());
}

void read_document(std::string_view path, const SavedDocuments& saved, const platform::Environment& env,
                   const BlockingRunner& runner, AnswerSink answer) {
  auto authorized = authorize_document_path(path, saved, env);
  if (!authorized) return answer(CommandAnswer::error(authorized.error()));
  answer_from_blocking_pool(
      runner, "read_blocking",
      [canonical = std::move(authorized).value().canonical_path]() {
        // The whole file is held in memory, and briefly twice while the text is copied into the
        // answer's bytes.
        auto bytes = read_blocking(canonical);
        if (!bytes) return CommandAnswer::error(bytes.error());
        const std::string& text = bytes.value();
        return CommandAnswer::bytes(shell::Bytes(text.begin(), text.end()));
      },
      std::move(answer));
}

}  // namespace corvanith::documents
