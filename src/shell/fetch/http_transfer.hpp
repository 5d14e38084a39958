#pragma once
// One HTTP exchange of the pages' fetch over libcurl, redirects included. Redirects are followed
// here rather than by libcurl, so each new address is parsed once, checked against the fetch
// scope and only then connected to; authorization and cookie headers are dropped once the origin
// changes. HTTP/2 where the server offers it, TLS 1.2 or newer, the system's certificate store.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "shell/fetch/cookie_jar.hpp"
#include "shell/fetch/fetch_url.hpp"

namespace corvanith::fetch {

using Bytes = std::vector<std::uint8_t>;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  FetchUrl url;
  HeaderList headers;
  Bytes body;
  bool has_body = false;
  bool include_credentials = false;  // send and keep cookies
};

struct HttpResponse {
  long status = 0;
  std::string status_text;
  std::string url;  // the final address, after redirects
  bool redirected = false;
  HeaderList headers;  // Set-Cookie left out: cookies stay with the shell
  Bytes body;
};

struct TransferOptions {
  // A server that does not accept the connection in this time, or sends nothing for
  // `stall_time`, ends the request as a failure (status 0 for the page), never a hang.
  std::chrono::milliseconds connect_timeout{15000};
  std::chrono::seconds stall_time{30};
  // Certificates to trust instead of the system's store (tests only).
  std::optional<std::filesystem::path> ca_file;
  int max_redirects = 20;
};

// Error texts a page can tell apart.
inline constexpr std::string_view cancelled_error = "cancelled";
inline constexpr std::string_view out_of_scope_error = out_of_scope_text;

// Runs the exchange. `cancelled` is polled while it runs. `jar` is used only when the request
// includes credentials.
Result<HttpResponse> perform_http(HttpRequest request, const TransferOptions& options, const std::atomic<bool>& cancelled,
                                  CookieJar* jar);

// Checks the page's request headers: names must be HTTP tokens and values free of line breaks
// and NUL; headers a page may not set (Host, Content-Length, Cookie, Connection, ...) are dropped.
Result<HeaderList> page_request_headers(const HeaderList& headers);

}  // namespace corvanith::fetch
