/*
 * Joins the configured directives into one policy text, adding script hashes to the script
 * directive alone.
 */
#include "shell/csp_header.hpp"

#include "content_security_policy.hpp"

namespace corvanith::shell {

std::string content_security_policy(std::span<const std::string_view> script_hashes) {
  std::string text;
  for (const auto& directive : config::content_security_policy) {
    // The separator goes before every directive but the first, so the text does not end in one.
    if (!text.empty()) text += "; ";
    text += directive.name;
    text += ' ';
    text += directive.sources;
    if (directive.name == config::script_directive) {
      for (const auto hash : script_hashes) {
        text += ' ';
        text += hash;
      }
    }
  }
  return text;
}

std::string page_content_security_policy(const AssetTable& table, std::string_view page) {
  // Copied because the table's spans are read-only views; bundle hashes come first, then the
  // page's own.
  std::vector<std::string_view> hashes(table.script_hashes.begin(), table.script_hashes.end());
  for (const auto hash : page_script_hashes(table, page)) hashes.push_back(hash);
  return content_security_policy(hashes);
}

}  // namespace corvanith::shell
