#pragma once
// How long the web view may keep a served file. The bundles under /assets/ are named by a hash of
// their content, so a name never changes meaning within a run: both pages (and the key-derivation
// worker) can take the shared script from the web view's memory cache instead of fetching and
// decoding it again. Pages and every other file are fetched afresh each time.
#include <string_view>

namespace corvanith::shell {

// The Cache-Control value of a file found and served (answers that are not 200 are never kept).
std::string_view cache_control_for(std::string_view path);

}  // namespace corvanith::shell
