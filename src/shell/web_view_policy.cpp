/*
 * Decides from plain values alone whether a navigation stays in the view, goes to the system
 * browser or is refused, and whether a page gets a device.
 */
#include "shell/web_view_policy.hpp"

#include <glib.h>

#include <string>

#include "shell/asset_scheme.hpp"

namespace corvanith::shell {

namespace {

bool is_web_link(std::string_view url) {
  // The parser takes a C string and would stop at a NUL, leaving the rest unchecked.
  if (url.find('\0') != std::string_view::npos) return false;
  const std::string text(url);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  // A host is required too: "https:page" has the right scheme but no host, so it fails.
  const bool web = scheme && host && *host &&
                   (g_ascii_strcasecmp(scheme, "https") == 0 || g_ascii_strcasecmp(scheme, "http") == 0);
  g_uri_unref(parsed);
  return web;
}

}  // namespace

NavigationVerdict decide_navigation(std::string_view url, bool new_window, bool user_gesture) {
  if (!new_window && is_app_url(url)) return NavigationVerdict::allow;
  if (user_gesture && is_web_link(url)) return NavigationVerdict::open_external;
  return NavigationVerdict::refuse;
}

bool grant_page_permission(bool window_allows_camera, PagePermission permission) {
  switch (permission) {
    case PagePermission::camera:
    case PagePermission::device_list:
      return window_allows_camera;
    case PagePermission::microphone:
    case PagePermission::camera_and_microphone:
    case PagePermission::other:
      return false;
  }
  // Reached only by a value outside the enum, which is denied.
  return false;
}

}  // namespace corvanith::shell
