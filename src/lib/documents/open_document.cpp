/*
 * Answers a request to open a document whose content arrives as a raw body. Name and options are
 * read from the headers first; the opening itself then goes to the blocking runner, which yields
 * JSON or an error for `answer`.
 */
#include "lib/documents/open_document.hpp"

#include "lib/documents/document_name.hpp"

namespace corvanith::documents {

void open_document(const CommandRequest& request, const CopyContext& context, const BlockingRunner& runner,
                   AnswerSink answer) {
  const RawBody* body = request.raw();
  if (!body) {
    answer(CommandAnswer::error("bad_request"));
    return;
  }
  const auto with = request.header("x-with");
  // A missing header or any other value means false.
  const bool use_office = with && *with == "plumewick";
  std::string file_name = document_file_name(request.header("x-name"), "document");
  answer_from_blocking_pool(
      runner, "open_blocking",
      [file_name = std::move(file_name), contents = body->bytes, use_office, context]() {
        auto opened = open_blocking(file_name, contents, use_office, context);
        if (!opened) return CommandAnswer::error(opened.error());
        return CommandAnswer::json_text(opened.value().to_json());
      },
      std::move(answer));
}

}  // namespace corvanith::documents
