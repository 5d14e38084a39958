#pragma once
// The pages' cookie store: one libcurl share of cookies, used only by requests made with
// credentials "include", and kept in a file (mode 0600) so the sync service's session cookie
// outlives a restart. Every cookie, session cookies included, is written back after each such
// request.
#include <curl/curl.h>

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>

#include "base/result.hpp"

namespace corvanith::fetch {

class CookieJar {
 public:
  // Reads the file when it exists; a missing file is an empty jar.
  static Result<std::unique_ptr<CookieJar>> open(std::filesystem::path file);
  ~CookieJar();
  CookieJar(const CookieJar&) = delete;
  CookieJar& operator=(const CookieJar&) = delete;

  // The share to attach to a transfer that sends and keeps cookies.
  CURLSH* share() const { return share_; }

  // Writes every cookie the share holds to the file, through a temporary file in the same folder.
  Result<void> save();

  const std::filesystem::path& file() const { return file_; }

 private:
  explicit CookieJar(std::filesystem::path file);
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock(CURL*, curl_lock_data data, void* self);

  std::filesystem::path file_;
  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
  std::mutex save_lock_;
};

}  // namespace corvanith::fetch
