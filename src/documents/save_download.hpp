#pragma once
// save_download: the page's bytes saved for keeps in ~/Downloads under a free name, remembered
// in SavedDocuments so that this run may read them back.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "documents/command_io.hpp"
#include "documents/saved_documents.hpp"
#include "platform/environment.hpp"

namespace corvanith::documents {

// "name" split at its last "." unless that is its first character; the extension keeps its dot.
struct NameParts {
  std::string stem;
  std::string extension;
};
NameParts split_extension(std::string_view name);

// The n-th name tried (n = 1 is the name itself, then "stem (2).ext", "stem (3).ext", ...).
std::string numbered_name(const NameParts& parts, std::uint64_t n);

// Writes `bytes` into the Downloads folder under `file_name` or its first free numbered variant,
// created exclusively so that nothing existing is ever overwritten and no link is followed, and
// answers the path as built.
Result<std::filesystem::path> save_into_downloads(const std::string& file_name, std::string_view bytes,
                                                  SavedDocuments& saved, const platform::Environment& env);

// The command body: raw body, header "x-name". Runs in the caller's thread.
CommandAnswer save_download(const CommandRequest& request, SavedDocuments& saved, const platform::Environment& env);

}  // namespace corvanith::documents
