#pragma once
// The addresses the pages' HTTP fetch may reach, checked on the parsed URL before connecting (and
// again on every redirect): any https address, plain http only on localhost and 127.0.0.1.
#include <string_view>

namespace corvanith::shell {

bool fetch_url_allowed(std::string_view url);

}  // namespace corvanith::shell
