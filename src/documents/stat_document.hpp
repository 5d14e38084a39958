#pragma once
// stat_document: [size in bytes, last-write time in whole milliseconds since 1970] of a saved
// download or document copy, for watching a copy that another program has open.
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "documents/command_io.hpp"
#include "documents/saved_documents.hpp"
#include "platform/environment.hpp"

namespace corvanith::documents {

// "[size,milliseconds]"; a time before 1970 counts as 0.
std::string document_stat_json(std::uint64_t size, std::int64_t seconds, std::int64_t nanoseconds);

// The path is checked in the caller's thread; the metadata is read on the blocking pool.
void stat_document(std::string_view path, const SavedDocuments& saved, const platform::Environment& env,
                   const BlockingRunner& runner, AnswerSink answer);

}  // namespace corvanith::documents
