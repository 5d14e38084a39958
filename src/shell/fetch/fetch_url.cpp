/*
 * Parses addresses with libcurl and decides whether the pages may reach them. Both the first
 * address and each redirect target pass through the same routine, which fills the text fields from
 * the libcurl handle and keeps that handle with them. The scope check then works on those fields
 * alone, so callers must parse first and check before connecting.
 */
#include "shell/fetch/fetch_url.hpp"

#include <algorithm>
#include <cctype>

#include "permissions.hpp"

namespace corvanith::fetch {

namespace {

std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Copies one part out of the handle. libcurl allocates the string, so it is freed with curl_free
// on each path.
Result<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* value = nullptr;
  const CURLUcode code = curl_url_get(url, which, &value, flags);
  if (code == CURLUE_OK && value) {
    std::string text(value);
    curl_free(value);
    return text;
  }
  if (value) curl_free(value);
  return fail(curl_url_strerror(code));
}

// An empty value counts as absent.
bool has_part(CURLU* url, CURLUPart which) {
  char* value = nullptr;
  const bool present = curl_url_get(url, which, &value, 0) == CURLUE_OK && value && *value;
  if (value) curl_free(value);
  return present;
}

Result<FetchUrl> describe(CurlUrlPtr handle) {
  FetchUrl url;
  auto scheme = part(handle.get(), CURLUPART_SCHEME);
  if (!scheme) return fail("invalid url: " + scheme.error());
  url.scheme = lower(std::move(scheme).value());
  // Other schemes are outside the fetch scope, whatever else the address says.
  if (url.scheme != "http" && url.scheme != "https") return fail(std::string(out_of_scope_text));
  // Scheme and host are lowered because the scope check and the origin compare them exactly.
  auto host = part(handle.get(), CURLUPART_HOST);
  if (!host || host.value().empty()) return fail("invalid url: no host");
  url.host = lower(std::move(host).value());
  // With the default-port flag an https address without a port gives 443, so the number is always
  // there to convert.
  auto port = part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!port) return fail("invalid url: " + port.error());
  url.port = std::stol(port.value());
  url.has_credentials = has_part(handle.get(), CURLUPART_USER) || has_part(handle.get(), CURLUPART_PASSWORD);
  auto text = part(handle.get(), CURLUPART_URL);
  if (!text) return fail("invalid url: " + text.error());
  url.text = std::move(text).value();
  url.handle = std::move(handle);
  return url;
}

bool has_control_characters(std::string_view text) {
  return std::ranges::any_of(text, [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

}  // namespace

// The port is always written out, so an https address with ":443" and one without it have equal
// origins.
std::string FetchUrl::origin() const { return scheme + "://" + host + ":" + std::to_string(port); }

Result<FetchUrl> parse_fetch_url(std::string_view text) {
  // Checked before the C string is made: a NUL inside the text would end it early, and only part
  // of the address would be parsed.
  if (has_control_characters(text)) return fail("invalid url");
  CurlUrlPtr handle(curl_url());
  if (!handle) return fail("out of memory");
  const std::string owned(text);
  // No guessing of a scheme: only absolute http and https addresses.
  const CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME);
  // The flag lets libcurl accept unfamiliar schemes, so that describe can refuse them with the
  // scope error instead of a parse error.
  if (code != CURLUE_OK) return fail(std::string("invalid url: ") + curl_url_strerror(code));
  return describe(std::move(handle));
}

Result<FetchUrl> resolve_fetch_url(const FetchUrl& base, std::string_view location) {
  if (has_control_characters(location)) return fail("invalid redirect address");
  // Works on a copy, so the base stays valid whatever the outcome. With the base path /a/b, the
  // location "c" gives /a/c.
  CurlUrlPtr handle(curl_url_dup(base.handle.get()));
  if (!handle) return fail("out of memory");
  const std::string owned(location);
  // Setting a URL on a handle that holds one resolves a relative address against it.
  const CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (code != CURLUE_OK) return fail(std::string("invalid redirect address: ") + curl_url_strerror(code));
  return describe(std::move(handle));
}

bool in_fetch_scope(const FetchUrl& url) {
  if (url.has_credentials) return false;
  for (const auto& entry : config::fetch_scope_allow) {
    if (entry.scheme != url.scheme) continue;
    // An entry without a host admits any host of its scheme; otherwise the whole host must match,
    // so subdomains are not included. The port plays no part.
    if (entry.host.empty() || entry.host == url.host) return true;
  }
  return false;
}

}  // namespace corvanith::fetch
