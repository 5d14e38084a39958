#pragma once
// The commands the pages may call. Command bodies register by name with the permission a window
// must hold to call them; the shell checks that permission before the body sees the call. Bodies
// answer once, from any thread, with a CommandAnswer.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json_text.hpp"
#include "base/result.hpp"

namespace corvanith::shell {

using Bytes = std::vector<std::uint8_t>;

struct CommandCall {
  std::string window;                          // label of the calling window ("main", "quick")
  Json args = Json::object();                  // the JSON arguments, always an object
  std::optional<Bytes> body;                   // raw bytes, when the page sent a body instead
  std::map<std::string, std::string> headers;  // sent beside a raw body
};

// Every command answers a JSON value, raw bytes (reads of documents) or an error string. A value is
// kept as its compact JSON text, so an answer written as text keeps its members in the order written.
class CommandAnswer {
 public:
  static CommandAnswer value(const Json& value) { return CommandAnswer(Text{to_compact_json(value)}); }
  // An answer already written as compact JSON text.
  static CommandAnswer json_text(std::string text) { return CommandAnswer(Text{std::move(text)}); }
  static CommandAnswer bytes(Bytes bytes) { return CommandAnswer(std::move(bytes)); }
  static CommandAnswer error(std::string text) { return CommandAnswer(Failure{std::move(text)}); }
  // A Result's value, or its error text.
  static CommandAnswer from(Result<Json> result) {
    return result ? value(result.value()) : error(result.error());
  }

  bool ok() const { return !is_error(); }
  bool is_value() const { return state_.index() == 0; }
  bool is_bytes() const { return state_.index() == 1; }
  bool is_error() const { return state_.index() == 2; }
  // The value's compact JSON text, and the value itself.
  const std::string& text() const { return std::get<0>(state_).json; }
  Json json() const { return parse_json_strict(text()).value_or(Json()); }
  const Bytes& raw() const { return std::get<1>(state_); }
  const std::string& error_text() const { return std::get<2>(state_).text; }

 private:
  struct Text {
    std::string json;
  };
  struct Failure {
    std::string text;
  };
  explicit CommandAnswer(Text text) : state_(std::in_place_index<0>, std::move(text)) {}
  explicit CommandAnswer(Bytes bytes) : state_(std::in_place_index<1>, std::move(bytes)) {}
  explicit CommandAnswer(Failure failure) : state_(std::in_place_index<2>, std::move(failure)) {}
  std::variant<Text, Bytes, Failure> state_;
};

// Hands the answer back to the page. Callable from any thread; only the first call counts. A call
// whose Respond is dropped unanswered fails in the page with "no_answer".
using Respond = std::function<void(CommandAnswer)>;

using CommandBody = std::function<void(CommandCall call, Respond respond)>;

struct Command {
  std::string permission;
  CommandBody body;
};

class CommandTable {
 public:
  // Registers a command; a name registered twice is refused.
  Result<void> add(std::string name, std::string permission, CommandBody body);
  const Command* find(std::string_view name) const;
  std::size_t size() const { return commands_.size(); }

 private:
  std::map<std::string, Command, std::less<>> commands_;
};

// "allow-" and the command's name with hyphens for underscores: store_get -> allow-store-get.
std::string allow_permission_for(std::string_view command);

}  // namespace corvanith::shell
