#pragma once
// The content type the shell sends for a served file, by its extension.
#include <string_view>

namespace corvanith::shell {

std::string_view content_type_for(std::string_view path);

// Whether the file is a page (it gets the content security policy).
bool is_html_page(std::string_view path);

}  // namespace corvanith::shell
