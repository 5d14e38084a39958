/*
 * Reads the raw body and headers of a call and runs work on a pool with a single answer. The body
 * pointer and header view point into the request, so they are valid only while it lives.
 */
#include "documents/command_io.hpp"

#include <atomic>
#include <cctype>
#include <exception>
#include <memory>

namespace corvanith::documents {

namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for negative char values.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

// A body of zero bytes still gives a non-null pointer.
const shell::Bytes* raw_body(const CommandRequest& request) { return request.body ? &*request.body : nullptr; }

std::optional<std::string_view> header(const CommandRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.headers) {
    if (same_ignoring_case(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

void answer_from_blocking_pool(const BlockingRunner& runner, std::string_view work_name,
                               std::function<CommandAnswer()> work, AnswerSink answer) {
  // The sink is shared between the job and this frame, and a flag keeps the answer single even
  // if the runner both throws and ran the job.
  struct Pending {
    AnswerSink sink;
    std::atomic<bool> answered{false};
    void send(CommandAnswer value) {
      // exchange returns the old flag, so the first sender sees false and goes on, and later ones
      // are dropped.
      if (answered.exchange(true)) return;
      sink(std::move(value));
    }
  };
  auto pending = std::make_shared<Pending>();
  pending->sink = std::move(answer);
  // Copied because the job may outlive the caller's view.
  const std::string name(work_name);
  auto job = [pending, name, work = std::move(work)]() {
    try {
      // If the sink itself throws here, the flag is already set and the handlers below send
      // nothing.
      pending->send(work());
    } catch (const std::exception& fault) {
      pending->send(CommandAnswer::error("task " + name + " panicked with message \"" + fault.what() + "\""));
    } catch (...) {
      pending->send(CommandAnswer::error("task " + name + " panicked"));
    }
  };
  try {
    runner(std::move(job));
  } catch (const std::exception& fault) {
    pending->send(CommandAnswer::error("task " + name + " could not be started: " + fault.what()));
  }
}

}  // namespace corvanith::documents
