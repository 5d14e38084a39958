/*
 * Keeps cookies in a curl share that several transfers can use, and carries them between runs in a
 * Netscape-format file. Opening sets up the share and its locks, then feeds the file's lines in
 * through a short-lived easy handle; saving reads them back through another and replaces the file.
 */
#include "shell/fetch/cookie_jar.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <string>

#include "platform/os_error.hpp"
#include "platform/safe_files.hpp"

namespace corvanith::fetch {

namespace {

struct EasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

constexpr std::string_view jar_heading = "# Netscape HTTP Cookie File\n";

}  // namespace

CookieJar::CookieJar(std::filesystem::path file) : file_(std::move(file)) {}

CookieJar::~CookieJar() {
  // Easy handles attached to the share must be gone by now, because curl refuses to clean up a
  // share in use.
  if (share_) curl_share_cleanup(share_);
}

void CookieJar::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  // One lock for each kind of shared data; the access argument is ignored, so readers wait for
  // each other too.
  static_cast<CookieJar*>(self)->locks_[data].lock();
}

void CookieJar::unlock(CURL*, curl_lock_data data, void* self) { static_cast<CookieJar*>(self)->locks_[data].unlock(); }

Result<std::unique_ptr<CookieJar>> CookieJar::open(std::filesystem::path file) {
  std::unique_ptr<CookieJar> jar(new CookieJar(std::move(file)));
  jar->share_ = curl_share_init();
  if (!jar->share_) return fail("could not set up the cookie store");
  curl_share_setopt(jar->share_, CURLSHOPT_LOCKFUNC, &CookieJar::lock);
  curl_share_setopt(jar->share_, CURLSHOPT_UNLOCKFUNC, &CookieJar::unlock);
  // curl keeps this raw pointer for its lock callbacks. It stays right when the unique_ptr is
  // moved, since the jar itself stays in place on the heap.
  curl_share_setopt(jar->share_, CURLSHOPT_USERDATA, jar.get());
  curl_share_setopt(jar->share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);

  auto fd = platform::open_regular_file_at(AT_FDCWD, jar->file_.string(), platform::FileAccess::read, 0600);
  if (!fd) {
    // No file yet means an empty jar; a file that exists but cannot be opened is an error.
    if (!std::filesystem::exists(jar->file_)) return jar;
    return fail(fd.error());
  }
  auto text = platform::read_to_end(fd.value().get());
  if (!text) return fail(text.error());

  std::unique_ptr<CURL, EasyFree> loader(curl_easy_init());
  if (!loader) return fail("could not set up the cookie store");
  // Attached before any cookie is added, so the cookies land in the share and outlive this handle.
  curl_easy_setopt(loader.get(), CURLOPT_SHARE, jar->share_);
  std::istringstream lines(text.value());
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    // "#HttpOnly_" marks an http-only cookie line; every other "#" line is a comment.
    if (line[0] == '#' && line.rfind("#HttpOnly_", 0) != 0) continue;
    curl_easy_setopt(loader.get(), CURLOPT_COOKIELIST, line.c_str());
  }
  return jar;
}

Result<void> CookieJar::save() {
  // Every save of this jar writes the same temporary name, so two at once would mix their output.
  std::lock_guard guard(save_lock_);
  std::unique_ptr<CURL, EasyFree> reader(curl_easy_init());
  if (!reader) return fail("could not read the cookie store");
  curl_easy_setopt(reader.get(), CURLOPT_SHARE, share_);
  struct curl_slist* cookies = nullptr;
  curl_easy_getinfo(reader.get(), CURLINFO_COOKIELIST, &cookies);
  std::string text(jar_heading);
  // With no cookies the list is null and the file gets the heading alone.
  for (auto* entry = cookies; entry; entry = entry->next) {
    text += entry->data;
    text += '\n';
  }
  curl_slist_free_all(cookies);

  const std::filesystem::path temporary = file_.string() + ".tmp";
  auto fd = platform::open_regular_file_at(AT_FDCWD, temporary.string(), platform::FileAccess::create_or_truncate, 0600);
  if (!fd) return fail(fd.error());
  // The mode given at opening counts only for a newly created file; a leftover temporary file
  // would keep its old one.
  if (::fchmod(fd.value().get(), 0600) != 0) return fail(platform::os_error_text(errno));
  if (auto written = platform::write_all(fd.value().get(), text); !written) return fail(written.error());
  // Renaming within one directory swaps the file in a single step, so a failure before this leaves
  // the old cookies in place.
  if (std::rename(temporary.c_str(), file_.c_str()) != 0) return fail(platform::os_error_text(errno));
  return {};
}

}  // namespace corvanith::fetch
