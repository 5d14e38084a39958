/*
 * Turns a request into a call of open_blocking: a request without a raw body is answered at once,
 * and otherwise the name, bytes and program choice are settled before the work is queued.
 */
#include "documents/open_document.hpp"

#include "documents/document_name.hpp"

namespace corvanith::documents {

void open_document(const CommandRequest& request, const CopyContext& context, const BlockingRunner& runner,
                   AnswerSink answer) {
  const shell::Bytes* body = raw_body(request);
  if (!body) {
    answer(CommandAnswer::error("bad_request"));
    return;
  }
  const auto with = header(request, "x-with");
  const bool use_office = with && *with == "plumewick";
  // Cut to what the file system takes, as a download's name is.
  std::string file_name = numbered_name(split_extension(document_file_name(header(request, "x-name"), "document")), 1);
  // The work owns its name and bytes, so it does not depend on the request still existing when the
  // pool runs it. Copying context copies its references, not what they refer to.
  answer_from_blocking_pool(
      runner, "open_blocking",
      [file_name = std::move(file_name), contents = std::string(body->begin(), body->end()), use_office, context]() {
        auto opened = open_blocking(file_name, contents, use_office, context);
        if (!opened) return CommandAnswer::error(opened.error());
        return CommandAnswer::json_text(opened.value().to_json());
      },
      std::move(answer));
}

}  // namespace corvanith::documents
