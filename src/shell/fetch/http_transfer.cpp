/*
 * Checks page headers and carries out one HTTP request with libcurl, following redirects itself.
 * Each hop configures the same easy handle afresh, collects status text, headers and body through
 * callbacks into a new exchange, and then either returns the answer or rewrites the request for
 * the next address. Redirects are handled here rather than in libcurl so that every address is
 * checked against the fetch scope before it is contacted. The call blocks its thread until the
 * end, and a shared atomic flag lets another thread stop it.
 */
#include "shell/fetch/http_transfer.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string_view>

#include "identity.hpp"

namespace corvanith::fetch {

namespace {

struct EasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Strips spaces and tabs from both ends, but line endings only from the back, where libcurl leaves
// them on header lines.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// Accepts letters, digits and the listed marks, so an empty name or one with a space or colon
// fails.
bool is_token(std::string_view name) {
  static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
  return !name.empty() && std::ranges::all_of(name, [](unsigned char c) {
    return std::isalnum(c) || extra.find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// Headers the pages' fetch never sets itself, as in a browser.
bool forbidden_request_header(const std::string& name) {
  static constexpr std::array<std::string_view, 21> names{
      "accept-charset", "accept-encoding", "access-control-request-headers", "access-control-request-method",
      "connection", "content-length", "cookie", "cookie2", "date", "dnt", "expect", "host", "keep-alive", "origin",
      "referer", "set-cookie", "te", "trailer", "transfer-encoding", "upgrade", "via"};
  // The comparison is exact, so the name must already be in lower case.
  if (std::ranges::find(names, name) != names.end()) return true;
  return name.rfind("proxy-", 0) == 0 || name.rfind("sec-", 0) == 0;
}

bool is_redirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// What one hop receives. The callbacks fill it during the transfer, except for the status, which
// is asked of libcurl afterwards.
struct Exchange {
  long status = 0;
  std::string status_text;
  HeaderList headers;
  Bytes body;
  const std::atomic<bool>* cancelled = nullptr;
};

// Called once for each piece of the body as it arrives. Returning any other number than the size
// given would make libcurl abort the transfer.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  exchange.body.insert(exchange.body.end(), data, data + size * count);
  return size * count;
}

// Each header block starts with its status line; only the last block (the final answer after any
// 1xx) is kept.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    exchange.headers.clear();
    exchange.status_text.clear();
    // In "HTTP/1.1 404 Not Found" the spaces at 8 and 12 enclose the code, and the text is "Not
    // Found". An HTTP/2 status line carries no reason, so the text stays empty.
    const auto first_space = line.find(' ');
    if (first_space != std::string_view::npos) {
      const auto second_space = line.find(' ', first_space + 1);
      if (second_space != std::string_view::npos) exchange.status_text = std::string(trim(line.substr(second_space + 1)));
    }
    return size * count;
  }
  const auto colon = line.find(':');
  // The blank line that ends a header block has no colon and is skipped here.
  if (colon == std::string_view::npos) return size * count;
  // Names are stored in lower case, which the exact lookups for "location" and "set-cookie" depend
  // on.
  std::string name = lower(trim(line.substr(0, colon)));
  if (name.empty()) return size * count;
  exchange.headers.emplace_back(std::move(name), std::string(trim(line.substr(colon + 1))));
  return size * count;
}

// libcurl calls this regularly during a transfer, even while no data flows; a non-zero result ends
// it with CURLE_ABORTED_BY_CALLBACK.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& exchange = *static_cast<Exchange*>(user);
  return exchange.cancelled->load() ? 1 : 0;
}

// Returns the first match, or null. The pointer goes into the list and is valid only while the
// list is unchanged.
const std::string* header_value(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (key == name) return &value;
  }
  return nullptr;
}

void remove_headers(HeaderList& headers, std::initializer_list<std::string_view> names) {
  std::erase_if(headers, [&](const auto& header) {
    return std::ranges::find(names, std::string_view(header.first)) != names.end();
  });
}

// Sets all options for one hop. libcurl keeps pointers to the address handle, exchange, header
// list and body, so these must stay in place until the transfer has ended.
Result<void> configure(CURL* easy, const HttpRequest& request, const TransferOptions& options, Exchange& exchange,
                       curl_slist*& header_list, CookieJar* jar) {
  curl_easy_setopt(easy, CURLOPT_CURLU, request.url.handle.get());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // With following left on, libcurl would contact a redirect target before its scope was checked.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // Transfers run on several threads, where libcurl's signal-based time-outs must not be used.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (options.ca_file) curl_easy_setopt(easy, CURLOPT_CAINFO, options.ca_file->c_str());
  // This machine's own addresses are never sent through a proxy.
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1");
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  // There is no limit on the total time: a transfer fails only when it stays below one byte per
  // second for the whole stall time, so a long but steady download can finish.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_time.count()));
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  const std::string agent = std::string(identity::product_name) + "/" + std::string(identity::version);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &exchange);
  // Without the share, a request neither sends stored cookies nor keeps new ones.
  if (request.include_credentials && jar) {
    curl_easy_setopt(easy, CURLOPT_SHARE, jar->share());
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // the cookie engine on, nothing read from disk here
  }

  if (request.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (request.method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
  } else {
    // Changes only the method word. With a body, the post fields below make libcurl send it as for
    // a POST, under this word.
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (request.has_body) {
    // The size is given explicitly because the body is raw bytes and may contain NULs. libcurl
    // does not copy the data.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data()));
  } else if (request.method == "POST") {
    // A POST without data would otherwise make libcurl read its body from the read callback, which
    // is standard input by default.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
  }

  // libcurl's own defaults that a browser would not send: a form content type for bodies and
  // "Expect: 100-continue" for large ones.
  auto add = [&header_list](const std::string& line) -> Result<void> {
    // On failure the append returns null and leaves the old list as it was, so the list pointer is
    // replaced only on success and the caller can still free it.
    curl_slist* grown = curl_slist_append(header_list, line.c_str());
    if (!grown) return fail("out of memory");
    header_list = grown;
    return {};
  };
  for (const auto& [name, value] : request.headers) {
    // "name;" sends a header with an empty value; "name:" would remove it.
    if (auto added = add(value.empty() ? name + ";" : name + ": " + value); !added) return added;
  }
  // A name with nothing after the colon tells libcurl to leave that header out. A content type set
  // by the page is kept.
  if (!header_value(request.headers, "content-type")) {
    if (auto added = add("Content-Type:"); !added) return added;
  }
  if (auto added = add("Expect:"); !added) return added;
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list);
  return {};
}

}  // namespace

// A malformed name or value fails the whole list, while a forbidden name is dropped silently, as
// in a browser.
Result<HeaderList> page_request_headers(const HeaderList& headers) {
  HeaderList kept;
  for (const auto& [raw_name, value] : headers) {
    if (!is_token(raw_name)) return fail("invalid header name");
    // Looked for before trimming, so a trailing line break is refused too. A line break could
    // start a second header, and a NUL would cut the line short. The length 3 is needed to include
    // the NUL in the set.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return fail("invalid header value");
    std::string name = lower(raw_name);
    if (forbidden_request_header(name)) continue;
    kept.emplace_back(std::move(name), std::string(trim(value)));
  }
  return kept;
}

Result<HttpResponse> perform_http(HttpRequest request, const TransferOptions& options, const std::atomic<bool>& cancelled,
                                  CookieJar* jar) {
  // The first address is checked here and later ones before they replace it, so no hop starts
  // outside the scope.
  if (!in_fetch_scope(request.url)) return fail(std::string(out_of_scope_error));
  std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  if (!easy) return fail("out of memory");
  bool redirected = false;
  for (int hop = 0;; ++hop) {
    // Catches a cancel that came between two hops, before another connection is made.
    if (cancelled.load()) return fail(std::string(cancelled_error));
    // Clears options still pointing at the previous hop's exchange, header list and address. Open
    // connections are kept, so a redirect on the same server can reuse one.
    curl_easy_reset(easy.get());
    Exchange exchange;
    exchange.cancelled = &cancelled;
    curl_slist* header_list = nullptr;
    auto configured = configure(easy.get(), request, options, exchange, header_list, jar);
    // Takes ownership before the result is looked at, so a list only half built is freed as well.
    std::unique_ptr<curl_slist, ListFree> header_owner(header_list);
    if (!configured) return fail(configured.error());
    const CURLcode code = curl_easy_perform(easy.get());
    // Runs before the outcome is examined, so cookies set by a redirect or by a transfer that
    // later failed are written too. A failed write does not fail the request.
    if (request.include_credentials && jar) (void)jar->save();
    if (code == CURLE_ABORTED_BY_CALLBACK || cancelled.load()) return fail(std::string(cancelled_error));
    if (code != CURLE_OK) return fail(curl_easy_strerror(code));
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &exchange.status);

    const std::string* location = header_value(exchange.headers, "location");
    // A redirect status without a Location header is returned to the page as an ordinary answer.
    if (!is_redirect(exchange.status) || !location) {
      HttpResponse response;
      response.status = exchange.status;
      response.status_text = std::move(exchange.status_text);
      response.url = request.url.text;
      response.redirected = redirected;
      for (auto& header : exchange.headers) {
        // Cookies stay out of the page's view, as in a browser.
        if (header.first == "set-cookie" || header.first == "set-cookie2") continue;
        response.headers.push_back(std::move(header));
      }
      response.body = std::move(exchange.body);
      return response;
    }

    // With a limit of 2, hops 0 and 1 may redirect and a redirect from hop 2 fails, so at most
    // three requests are sent.
    if (hop >= options.max_redirects) return fail("too many redirects");
    auto next = resolve_fetch_url(request.url, *location);
    if (!next) return fail(next.error());
    if (!in_fetch_scope(next.value())) return fail(std::string(out_of_scope_error));
    // The port is part of the origin, so a move from port 443 to 8443 on one host also drops these
    // headers.
    if (next.value().origin() != request.url.origin()) {
      remove_headers(request.headers, {"authorization", "cookie", "proxy-authorization"});
    }
    // 303, and 301/302 after a POST, repeat the request as a GET without its body; 307 and 308
    // repeat it as it was.
    const bool to_get = (exchange.status == 303 && request.method != "HEAD") ||
                        ((exchange.status == 301 || exchange.status == 302) && request.method == "POST");
    // A HEAD stays a HEAD after 303, and a PUT stays a PUT after 301 or 302. When the body goes,
    // the headers describing it must go too.
    if (to_get) {
      request.method = "GET";
      request.has_body = false;
      request.body.clear();
      remove_headers(request.headers,
                     {"content-type", "content-encoding", "content-language", "content-location", "content-length"});
    }
    // Replaced last, because the old address was needed to resolve the location and compare
    // origins.
    request.url = std::move(next).value();
    redirected = true;
  }
}

}  // namespace corvanith::fetch
