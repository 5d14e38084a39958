#pragma once
// The content security policy of both pages, directive by directive. The shell sends it as a
// response header with every HTML page and appends the script hashes of the embedded bundles to
// script-src. The page bridge talks over a script-message handler, which the policy does not
// govern, so connect-src names no IPC endpoint.
#include <array>
#include <string_view>

namespace corvanith::config {

struct PolicyDirective {
  std::string_view name;
  std::string_view sources;
};

inline constexpr std::array<PolicyDirective, 9> content_security_policy{{
    {"default-src", "'self'"},
    {"script-src", "'self' 'wasm-unsafe-eval'"},
    {"style-src", "'self' 'unsafe-inline'"},
    {"img-src", "'self' data: blob:"},
    {"media-src", "'self' blob:"},
    {"connect-src", "'self' wss: ws://localhost:* ws://127.0.0.1:*"},
    {"object-src", "'none'"},
    {"base-uri", "'none'"},
    {"frame-ancestors", "'none'"},
}};

// The directive that receives the script hashes.
inline constexpr std::string_view script_directive = "script-src";

}  // namespace corvanith::config
