/*
 * Decides whether a page may fetch an address: the parsed, lowercased scheme and host are compared
 * with the allow list, and an address that does not parse or match is refused.
 */
#include "shell/fetch_scope.hpp"

#include <glib.h>

#include <string>

#include "permissions.hpp"

namespace corvanith::shell {

bool fetch_url_allowed(std::string_view url) {
  // g_uri_parse takes a C string and would stop at the first NUL, judging only the front of the
  // address.
  if (url.find('\0') != std::string_view::npos) return false;
  const std::string text(url);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  const std::string scheme = g_uri_get_scheme(parsed) ? g_uri_get_scheme(parsed) : "";
  const std::string host = g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  g_uri_unref(parsed);
  if (host.empty()) return false;
  gchar* lower = g_ascii_strdown(scheme.c_str(), -1);
  const std::string scheme_lower = lower;
  g_free(lower);
  gchar* host_lower_raw = g_ascii_strdown(host.c_str(), -1);
  const std::string host_lower = host_lower_raw;
  g_free(host_lower_raw);
  for (const auto& entry : config::fetch_scope_allow) {
    if (entry.scheme != scheme_lower) continue;
    // An entry without a host admits every host of its scheme.
    if (entry.host.empty() || entry.host == host_lower) return true;
  }
  return false;
}

}  // namespace corvanith::shell
