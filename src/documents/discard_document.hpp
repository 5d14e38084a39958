#pragma once
// discard_document: a document copy's folder overwritten with zeros and removed; a saved
// download is left alone. The answer is null once the work has ended, whatever became of it.
#include <filesystem>
#include <string_view>

#include "documents/command_io.hpp"
#include "documents/saved_documents.hpp"
#include "platform/environment.hpp"

namespace corvanith::documents {

// Wipes every regular file directly in the copy's folder (the parent of `canonical_path`), then
// removes the folder with everything in it. Works only through folder handles: nothing outside
// the folder is written or removed, links included. Reports nothing.
void discard_blocking(const std::filesystem::path& canonical_path);

void discard_document(std::string_view path, const SavedDocuments& saved, const platform::Environment& env,
                      const BlockingRunner& runner, AnswerSink answer);

}  // namespace corvanith::documents
