#pragma once
// open_document: the page's bytes as a private copy, opened with Plumewick ("x-with" exactly
// "plumewick") or the default program; the answer is the OpenResult as JSON.
#include "documents/command_io.hpp"
#include "documents/open_copy.hpp"

namespace corvanith::documents {

// Checks the body and reads the headers in the caller's thread, then writes and opens the copy on
// the blocking pool and answers from there. `context`'s environment and launcher must outlive the
// answer.
void open_document(const CommandRequest& request, const CopyContext& context, const BlockingRunner& runner,
                   AnswerSink answer);

}  // namespace corvanith::documents
