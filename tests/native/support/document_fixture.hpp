#pragma once
// The ground of the document-command tests: a private folder holding a runtime folder, an
// environment pointed there and the run's saved documents (DocumentTest), requests, and ways to
// run the pool-based commands to their answer.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "documents/command_io.hpp"
#include "documents/saved_documents.hpp"
#include "platform/environment.hpp"
#include "support/temp_folder.hpp"

namespace corvanith::testing_support {

namespace fs = std::filesystem;

// A private folder with a runtime folder (0700) in it that the environment names, and no saved
// documents yet. The copy folder is only named; each test makes what it needs.
class DocumentTest : public ::testing::Test {
 protected:
  DocumentTest() {
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    env.set("XDG_RUNTIME_DIR", runtime.native());
  }

  TempFolder temp;
  const fs::path runtime = temp / "runtime";
  const fs::path copy_folder = runtime / "corvanith-doc-1-100";
  platform::FixedEnvironment env;
  documents::SavedDocuments saved;
};

// An executable shell script.
inline void write_script(const fs::path& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
}

inline documents::CommandRequest raw_request(std::string bytes, std::map<std::string, std::string> headers = {}) {
  documents::CommandRequest request;
  request.body = shell::Bytes(bytes.begin(), bytes.end());
  request.headers = std::move(headers);
  return request;
}

// What an answer carries, as text: a value's JSON text, the raw bytes, or an error's text as a JSON string.
inline std::string payload(const documents::CommandAnswer& answer) {
  if (answer.is_value()) return answer.text();
  if (answer.is_bytes()) return std::string(answer.raw().begin(), answer.raw().end());
  return to_compact_json(Json(answer.error_text()));
}

// Runs pool work in a thread of its own, as the blocking pool would, and waits for the answer.
template <class Command>
documents::CommandAnswer answer_of(Command&& command) {
  auto answered = std::make_shared<std::promise<documents::CommandAnswer>>();
  auto future = answered->get_future();
  const documents::BlockingRunner runner = [](std::function<void()> job) { std::thread(std::move(job)).detach(); };
  command(runner, [answered](documents::CommandAnswer answer) { answered->set_value(std::move(answer)); });
  if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    return documents::CommandAnswer::error("test: no answer within 20 s");
  }
  return future.get();
}

}  // namespace corvanith::testing_support
