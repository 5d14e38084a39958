#pragma once
// read_document: the whole current content of a saved download or document copy, answered as raw
// bytes. The path is checked in the caller's thread; the file is read on the blocking pool.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "documents/command_io.hpp"
#include "documents/saved_documents.hpp"
#include "platform/environment.hpp"

namespace corvanith::documents {

// Opens without following a link and without waiting on a FIFO; only a regular file is read.
Result<std::string> read_blocking(const std::filesystem::path& canonical_path);

void read_document(std::string_view path, const SavedDocuments& saved, const platform::Environment& env,
                   const BlockingRunner& runner, AnswerSink answer);

}  // namespace corvanith::documents
