#pragma once
// An address as libcurl reads it. The fetch scope is checked on this parse and the same parse is
// handed to libcurl for the connection, so the host that was checked is the host connected to.
#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace corvanith::fetch {

// The refusal of an address outside the fetch scope.
inline constexpr std::string_view out_of_scope_text = "url not allowed";

struct CurlUrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlFree>;

struct FetchUrl {
  CurlUrlPtr handle;
  std::string text;    // the normalised address
  std::string scheme;  // lower case
  std::string host;    // lower case; IPv6 addresses keep their brackets
  long port = 0;       // the port connected to (the scheme's default when none is written)
  bool has_credentials = false;

  // scheme, host and port: what the page's origin rule compares
  std::string origin() const;
};

// Parses an absolute http or https address. Fails for other schemes (with out_of_scope_text), addresses without a host
// and text with control characters.
Result<FetchUrl> parse_fetch_url(std::string_view text);

// Parses `location` (absolute or relative) against `base`.
Result<FetchUrl> resolve_fetch_url(const FetchUrl& base, std::string_view location);

// Whether the address lies in the pages' fetch scope: any https address; plain http only on
// localhost and 127.0.0.1, any port. Addresses that carry a user name or password are refused,
// as the pages' own fetch does.
bool in_fetch_scope(const FetchUrl& url);

}  // namespace corvanith::fetch
