#pragma once
// The content security policy as sent with a page: the compiled-in directives, with one hash source
// per script bundle and per inline script of the page appended to script-src.
#include <span>
#include <string>
#include <string_view>

#include "shell/asset_table.hpp"

namespace corvanith::shell {

std::string content_security_policy(std::span<const std::string_view> script_hashes);

// The policy for one page of the table.
std::string page_content_security_policy(const AssetTable& table, std::string_view page);

}  // namespace corvanith::shell
