#pragma once
// The check that keeps the read, stat and discard commands away from every file on the machine
// but two kinds: a download saved in this run, and a file inside a document-copy folder.
#include <filesystem>
#include <string_view>

#include "base/result.hpp"
#include "documents/saved_documents.hpp"
#include "platform/environment.hpp"

namespace corvanith::documents {

struct AuthorizedPath {
  std::filesystem::path canonical_path;
  bool is_copy = false;
};

// The path made canonical, then: a member of `saved` is a saved download; otherwise its folder
// must lie strictly below the canonical runtime folder, be named with the copy-folder prefix and
// be owned by this user. Anything else is "not_allowed"; a path that cannot be resolved answers
// the system's error text.
Result<AuthorizedPath> authorize_document_path(std::string_view path, const SavedDocuments& saved,
                                               const platform::Environment& env);

}  // namespace corvanith::documents
