#pragma once
// The request and answer of a document command, as the command dispatcher hands them over, and
// the piece every command body shares: running work on the blocking pool with exactly one answer.
// The dispatcher has already decoded the JSON arguments; bodies take them as typed values.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_text.hpp"
#include "base/result.hpp"
#include "shell/command_table.hpp"

namespace corvanith::documents {

// A command call and its answer are the shell's own. A call that carried bytes has them as `body`
// (any length, zero included); otherwise its JSON arguments are `args`.
using CommandRequest = shell::CommandCall;
using CommandAnswer = shell::CommandAnswer;

// The call's raw body, or nothing when it carried JSON arguments instead.
const shell::Bytes* raw_body(const CommandRequest& request);
// A header's value, its name compared without regard to letter case; nothing when not sent.
std::optional<std::string_view> header(const CommandRequest& request, std::string_view name);

using AnswerSink = shell::Respond;
// Hands a piece of work to the blocking pool (corvanith::run_blocking in the app).
using BlockingRunner = std::function<void(std::function<void()>)>;

// Runs `work` on the blocking pool and answers its result once. A work that throws answers a text
// that names it and says it panicked; a pool that cannot take the work answers that instead.
void answer_from_blocking_pool(const BlockingRunner& runner, std::string_view work_name,
                               std::function<CommandAnswer()> work, AnswerSink answer);

}  // namespace corvanith::documents
