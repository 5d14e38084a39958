#pragma once
// The request and answer of a document command, as the command dispatcher hands them over, and
// the pieces every command body shares: reading a text argument and running work on the
// blocking pool with exactly one answer.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "lib/json_text.hpp"

namespace corvanith::documents {

// Bytes that the page passed as the call's body, unchanged (any length, zero included).
struct RawBody {
  std::string bytes;
};

struct CommandRequest {
  std::variant<Json, RawBody> body = Json::object();
  // Header names as sent; looked up without regard to letter case. Values are bytes.
  std::map<std::string, std::string> headers;

  const RawBody* raw() const { return std::get_if<RawBody>(&body); }
  std::optional<std::string_view> header(std::string_view name) const;
};

struct CommandAnswer {
  enum class Kind { json, bytes, failure };
  Kind kind = Kind::json;
  // json: the answer's JSON text; bytes: the raw answer; failure: the JSON text of the error value.
  std::string payload;

  static CommandAnswer json_text(std::string text) { return {Kind::json, std::move(text)}; }
  static CommandAnswer raw_bytes(std::string bytes) { return {Kind::bytes, std::move(bytes)}; }
  // A failure whose value is the JSON string `text`.
  static CommandAnswer error(const std::string& text);

  bool ok() const { return kind != Kind::failure; }
  // The error text of a failure (the JSON string's content).
  std::string error_text() const;
};

using AnswerSink = std::function<void(CommandAnswer)>;
// Hands a piece of work to the blocking pool (corvanith::run_blocking in the app).
using BlockingRunner = std::function<void(std::function<void()>)>;

// The text under `key` in the call's JSON arguments, or the dispatcher's own error naming the
// argument, the command and the reason.
std::optional<std::string> string_argument(const CommandRequest& request, std::string_view command,
                                           std::string_view key, CommandAnswer& error);

// Runs `work` on the blocking pool and answers its result once. A work that throws answers a text
// that names it and says it panicked; a pool that cannot take the work answers that instead.
void answer_from_blocking_pool(const BlockingRunner& runner, std::string_view work_name,
                               std::function<CommandAnswer()> work, AnswerSink answer);

}  // namespace corvanith::documents
