#pragma once
// The native end of the bridge's script-message channel: reading a page's message into a
// PageRequest, and answering it with the envelope the bridge script expects
// ({ok: true, value} | {ok: true, bytes: byte string} | {ok: false, error}).
#include <webkit2/webkit2.h>

#include "base/result.hpp"
#include "shell/command_table.hpp"
#include "shell/page_request.hpp"

namespace corvanith::shell {

Result<PageRequest> decode_page_message(JSCValue* message);

// A Respond that answers `reply` on the main thread; it keeps its own references.
Respond respond_to(WebKitScriptMessageReply* reply, JSCContext* context);

}  // namespace corvanith::shell
