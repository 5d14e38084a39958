#pragma once
// What the web views may do: go nowhere but the app's own pages, open no window of their own, send
// web links to the system browser, and use the camera only where the window allows it.
#include <string_view>

namespace corvanith::shell {

enum class NavigationVerdict {
  allow,          // one of the app's own pages
  open_external,  // an http(s) link the user followed: the system browser opens it
  refuse,
};

NavigationVerdict decide_navigation(std::string_view url, bool new_window, bool user_gesture);

enum class PagePermission { camera, microphone, camera_and_microphone, device_list, other };

// Whether a page's request for a device is granted: the camera alone (no sound), and the list of
// devices to choose it, only in a window that allows the camera; nothing else anywhere.
bool grant_page_permission(bool window_allows_camera, PagePermission permission);

}  // namespace corvanith::shell
