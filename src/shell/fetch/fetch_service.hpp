#pragma once
// The pages' HTTP fetch as five shell commands, each under its own permission (the main window
// holds them, the quick window none):
//   "http_fetch"             {url, method, headers: [[name, value]...], credentials} -> {rid}
//                            the address is parsed and checked against the fetch scope here,
//                            before anything is sent
//   "http_fetch_send"        {rid}, or the request body as raw bytes with the header "x-rid"
//                            -> {status, statusText, url, redirected, headers: [[name, value]...]}
//                            once the whole answer is in; a failure (no connection, time-out,
//                            refused redirect, "cancelled") is an error text
//   "http_fetch_read_body"   {rid} -> the answer's bytes, once
//   "http_fetch_cancel"      {rid} -> null: stops the exchange; its send fails with "cancelled"
//   "http_fetch_cancel_body" {rid} -> null: drops an answer whose body will not be read
// Each exchange runs on a thread of its own, so a slow server holds no shared worker. Neither
// addresses, headers nor bodies are ever logged.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "base/json_text.hpp"
#include "shell/command_table.hpp"
#include "shell/fetch/cookie_jar.hpp"
#include "shell/fetch/http_transfer.hpp"

namespace corvanith::fetch {

inline constexpr std::string_view cookie_file_name = ".cookies";

class FetchService : public std::enable_shared_from_this<FetchService> {
 public:
  FetchService(TransferOptions options, std::unique_ptr<CookieJar> jar);

  // Registers a request; the scope check happens here.
  Result<std::uint64_t> open(const Json& args);
  // Runs the registered request with `body` on a thread of its own and calls `done` there.
  void send(std::uint64_t rid, std::optional<Bytes> body, std::function<void(Result<Json>)> done);
  Result<Bytes> take_body(std::uint64_t rid);
  void cancel(std::uint64_t rid);
  void drop_body(std::uint64_t rid);

  std::size_t open_count() const;

 private:
  struct Entry;
  std::shared_ptr<Entry> find(std::uint64_t rid) const;

  TransferOptions options_;
  std::unique_ptr<CookieJar> jar_;
  mutable std::mutex mutex_;
  std::uint64_t next_rid_ = 0;
  std::map<std::uint64_t, std::shared_ptr<Entry>> entries_;
};

// Opens the cookie store in `local_data_dir` (".cookies") and builds the service.
Result<std::shared_ptr<FetchService>> make_fetch_service(const std::filesystem::path& local_data_dir,
                                                         TransferOptions options = {});

Result<void> add_fetch_commands(shell::CommandTable& table, std::shared_ptr<FetchService> service);

}  // namespace corvanith::fetch
