/*
 * Answers the web view's requests for the app's own addresses from the in-memory asset table.
 * Registration gives WebKit the table's address, which comes back to the handler as its data
 * pointer with each request. The handler checks address and method, decompresses the file, chooses
 * the policy and passes it all to one function that builds the response. Refusals take the same
 * way with an empty body, so they too carry nosniff and no-store.
 */
#include "shell/asset_scheme.hpp"

#include <libsoup/soup.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/cache_policy.hpp"
#include "shell/content_types.hpp"
#include "shell/csp_header.hpp"
#include "shell/gobject_ptr.hpp"

namespace corvanith::shell {

namespace {

// Borrows body: the stream takes its own reference, so the caller still drops the one it holds. An
// empty policy sends no policy header.
void finish(WebKitURISchemeRequest* request, guint status, std::string_view content_type, GBytes* body,
            const std::string& policy, std::string_view cache_control = "no-store") {
  const gsize size = g_bytes_get_size(body);
  auto stream = adopt(g_memory_input_stream_new_from_bytes(body));
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), std::string(content_type).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", std::string(content_type).c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", std::string(cache_control).c_str());
  if (!policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_empty(WebKitURISchemeRequest* request, guint status) {
  GBytes* empty = g_bytes_new(nullptr, 0);
  finish(request, status, "text/plain", empty, {});
  g_bytes_unref(empty);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& assets = *static_cast<const AssetTable*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || !is_app_url(uri)) return finish_empty(request, 404);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method && std::string_view(method) != "GET" && std::string_view(method) != "HEAD") {
    return finish_empty(request, 405);
  }
  std::string path = webkit_uri_scheme_request_get_path(request);
  // The bare origin has the path "/"; naming the page here lets the lookup, content type and
  // policy all see /index.html.
  if (path.empty() || path == "/") path = "/index.html";
  auto bytes = read_asset(assets, path);
  if (!bytes) return finish_empty(request, 404);
  // Pages get the policy with their own hashes; scripts get it too, because a script started as a
  // worker runs under the policy delivered with it, not the page's.
  std::string policy;
  if (is_html_page(path)) {
    policy = page_content_security_policy(assets, path);
  } else if (content_type_for(path) == "text/javascript") {
    policy = content_security_policy(assets.script_hashes);
  }
  // The decoded bytes move into the response as they are: no second copy of a large script.
  auto owned = std::make_unique<std::vector<std::uint8_t>>(std::move(*bytes));
  // Read before release() below: arguments may be evaluated in any order, and owned is null once
  // released.
  const void* start = owned->data();
  const gsize size = owned->size();
  // The free function deletes the vector with the last reference, so the stream may go on reading
  // after this function returns.
  GBytes* body = g_bytes_new_with_free_func(
      start, size, [](gpointer vector) { delete static_cast<std::vector<std::uint8_t>*>(vector); }, owned.release());
  finish(request, 200, content_type_for(path), body, policy, cache_control_for(path));
  g_bytes_unref(body);
}

}  // namespace

// The prefix ends in a slash, so a longer host that merely begins with "app" does not match.
bool is_app_url(std::string_view url) { return url.starts_with(app_url_prefix); }

void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets) {
  const std::string scheme(app_scheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // The const_cast only fits the gpointer parameter, as serve reads the table as const. No destroy
  // function is given, so WebKit does not free the table.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, const_cast<AssetTable*>(&assets), nullptr);
}

}  // namespace corvanith::shell
