#pragma once
// Shared pieces of the document-command tests: a private temporary folder, small file helpers,
// an environment pointed into that folder, and ways to run the pool-based commands to their answer.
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

#include "documents/command_io.hpp"
#include "platform/environment.hpp"

namespace corvanith::test {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "corvanith-test-XXXXXX").native();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = fs::canonical(pattern);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline mode_t mode_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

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

}  // namespace corvanith::test
