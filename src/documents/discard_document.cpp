/*
 * Checks the path first, then wipes and removes a copy's folder on the blocking pool. Refused
 * paths and saved downloads are answered at once, without a job.
 */
#include "documents/discard_document.hpp"

#include "documents/authorize_path.hpp"
#include "platform/folder_wipe.hpp"
#include "platform/safe_files.hpp"

namespace corvanith::documents {

void discard_blocking(const std::filesystem::path& canonical_path) {
  const std::filesystem::path folder = canonical_path.parent_path();
  const std::string folder_name = folder.filename().native();
  // A file directly under the root has a parent with no name, so nothing is touched.
  if (folder_name.empty() || folder == canonical_path) return;
  auto parent = platform::open_folder(folder.parent_path(), /*follow_link=*/true);
  if (!parent) return;
  // The copy's folder is held open from here on: what is wiped and emptied is that folder, even
  // if its name is taken by something else meanwhile.
  auto copy_folder = platform::open_folder_at(parent.value().get(), folder_name);
  if (!copy_folder) return;
  // Zeros go in before removal, because unlinking a file does not erase its bytes.
  platform::overwrite_files_with_zeros(copy_folder.value().get());
  // The folder goes by name from its parent, and only once its contents are gone.
  if (platform::remove_folder_contents(copy_folder.value().get())) {
    platform::remove_empty_folder_at(parent.value().get(), folder_name);
  }
}

void discard_document(std::string_view path, const SavedDocuments& saved, const platform::Environment& env,
                      const BlockingRunner& runner, AnswerSink answer) {
  auto authorized = authorize_document_path(path, saved, env);
  if (!authorized) return answer(CommandAnswer::error(authorized.error()));
  if (!authorized.value().is_copy) return answer(CommandAnswer::value(nullptr));
  answer_from_blocking_pool(
      runner, "discard_blocking",
      [canonical = std::move(authorized).value().canonical_path]() {
        // The outcome is not reported, so a partial wipe also answers null.
        discard_blocking(canonical);
        return CommandAnswer::value(nullptr);
      },
      std::move(answer));
}

}  // namespace corvanith::documents
