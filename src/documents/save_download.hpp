#pragma once
// save_download: the page's bytes saved for keeps in ~/Downloads under a free name, remembered
// in SavedDocuments so that this run may read them back.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "documents/command_io.hpp"
#include "documents/document_name.hpp"
#include "documents/saved_documents.hpp"
#include "platform/environment.hpp"

namespace corvanith::documents {

// Writes `bytes` into the Downloads folder under `file_name` or its first free numbered variant,
// created exclusively so that nothing existing is ever overwritten and no link is followed, and
// answers the path as built.
Result<std::filesystem::path> save_into_downloads(const std::string& file_name, std::string_view bytes,
                                                  SavedDocuments& saved, const platform::Environment& env);

// The command body: raw body, header "x-name". The request is read in the caller's thread; the
// file is written on the blocking pool, and `saved` must outlive that work.
void save_download(const CommandRequest& request, SavedDocuments& saved, const platform::Environment& env,
                   const BlockingRunner& runner, AnswerSink answer);

}  // namespace corvanith::documents
