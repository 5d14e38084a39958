/*
 * Translates between the bridge's JavaScript values and the shell's types. Inward,
 * decode_page_message reads "op" and fills the PageRequest members that operation needs, failing
 * at the first one of the wrong type. Outward, respond_to wraps WebKit's reply in a shared
 * PendingReply, which turns the first answer into an envelope object and returns it to the page.
 * Answers may come from another thread; the envelope is then built on the main thread.
 */
#include "shell/script_message.hpp"

#include <atomic>
#include <memory>

#include "base/main_thread.hpp"
#include "shell/gobject_ptr.hpp"

namespace corvanith::shell {

namespace {

// A missing member comes back as JavaScript's undefined, not as a null pointer, so optional
// members are tested with absent().
GObjectPtr<JSCValue> property(JSCValue* object, const char* name) {
  return adopt(jsc_value_object_get_property(object, name));
}

bool absent(JSCValue* value) { return jsc_value_is_undefined(value) || jsc_value_is_null(value); }

Result<std::string> string_property(JSCValue* object, const char* name) {
  auto value = property(object, name);
  // The type is tested first because jsc_value_to_string would also turn numbers and objects into
  // text.
  if (!jsc_value_is_string(value.get())) return fail(std::string("message member ") + name + " must be a string");
  GCharPtr text(jsc_value_to_string(value.get()));
  return std::string(text.get());
}

// The member holds JSON as text, not a JavaScript object: a member meant as {"a":1} must arrive as
// a string with those characters.
Result<Json> json_property(JSCValue* object, const char* name) {
  auto text = string_property(object, name);
  if (!text) return fail(text.error());
  auto parsed = parse_json_strict(text.value());
  if (!parsed) return fail(std::string("message member ") + name + " is not valid JSON");
  return std::move(*parsed);
}

// Typed arrays do not survive the message channel (they arrive as plain objects), so raw bytes
// travel as a byte string: one character per byte, code points 0 to 255. The bridge script turns
// Uint8Array into that and back.
Result<Bytes> bytes_of(JSCValue* value) {
  if (!jsc_value_is_string(value)) return fail("a raw body must be a Uint8Array");
  // A byte 0 is a valid character here, so the text is taken with its length; a C string would end
  // at it.
  GBytes* text = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* utf8 = static_cast<const std::uint8_t*>(g_bytes_get_data(text, &size));
  Bytes bytes;
  // Each byte produced uses up one or two bytes of UTF-8, so `size` is enough.
  bytes.reserve(size);
  bool valid = true;
  for (gsize i = 0; i < size && valid; ++i) {
    const std::uint8_t lead = utf8[i];
    if (lead < 0x80) {
      bytes.push_back(lead);
    } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < size && (utf8[i + 1] & 0xC0) == 0x80) {
      // Code points 0x80 to 0xFF take two bytes, led by 0xC2 or 0xC3. For C3 A9, (0x03 << 6) |
      // 0x29 gives 0xE9. Another lead would mean a code point above 0xFF or broken text, and the
      // whole body is refused.
      bytes.push_back(static_cast<std::uint8_t>(((lead & 0x03) << 6) | (utf8[i + 1] & 0x3F)));
      ++i;
    } else {
      valid = false;
    }
  }
  g_bytes_unref(text);
  if (!valid) return fail("a raw body must be a Uint8Array");
  return bytes;
}

// The byte string of `bytes` as UTF-8 text (bytes from 0x80 take two).
GBytes* byte_string(const Bytes& bytes) {
  std::string utf8;
  // Room for half the bytes being 0x80 or above; with more of them the string grows.
  utf8.reserve(bytes.size() + bytes.size() / 2);
  for (const std::uint8_t byte : bytes) {
    if (byte < 0x80) {
      utf8 += static_cast<char>(byte);
    } else {
      // The reverse of bytes_of: 0xE9 becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return g_bytes_new(utf8.data(), utf8.size());
}

Result<std::map<std::string, std::string>> headers_of(JSCValue* value) {
  std::map<std::string, std::string> headers;
  if (absent(value)) return headers;
  // A JavaScript array is an object too, so it needs its own test.
  if (!jsc_value_is_object(value) || jsc_value_is_array(value)) return fail("headers must be an object of strings");
  gchar** names = jsc_value_object_enumerate_properties(value);
  for (gchar** name = names; name && *name; ++name) {
    auto entry = property(value, *name);
    if (!jsc_value_is_string(entry.get())) {
      g_strfreev(names);
      return fail(std::string("header ") + *name + " must be a string");
    }
    GCharPtr text(jsc_value_to_string(entry.get()));
    headers.emplace(*name, text.get());
  }
  g_strfreev(names);
  return headers;
}

Result<void> decode_invoke(JSCValue* message, PageRequest& request) {
  auto command = string_property(message, "cmd");
  if (!command) return fail(command.error());
  request.command = std::move(command).value();
  auto body = property(message, "body");
  // A body takes precedence: the call then gets bytes, headers and an empty args object, and the
  // message's own args are not read. Without a body, headers are ignored.
  if (!absent(body.get())) {
    auto bytes = bytes_of(body.get());
    if (!bytes) return fail(bytes.error());
    request.call.body = std::move(bytes).value();
    auto headers = headers_of(property(message, "headers").get());
    if (!headers) return fail(headers.error());
    request.call.headers = std::move(headers).value();
    request.call.args = Json::object();
    return {};
  }
  auto args = property(message, "args");
  if (absent(args.get())) return {};
  auto parsed = json_property(message, "args");
  if (!parsed) return fail(parsed.error());
  if (!parsed.value().is_object()) return fail("command arguments must be a JSON object");
  request.call.args = std::move(parsed).value();
  return {};
}

Result<void> decode_emit(JSCValue* message, PageRequest& request) {
  auto event = string_property(message, "event");
  if (!event) return fail(event.error());
  request.event = std::move(event).value();
  // The payload is required, since an absent member is not a string and fails; only the target may
  // be left out.
  auto payload = json_property(message, "payload");
  if (!payload) return fail(payload.error());
  request.payload = std::move(payload).value();
  auto target = property(message, "target");
  if (!absent(target.get())) {
    auto label = string_property(message, "target");
    if (!label) return fail(label.error());
    request.target = std::move(label).value();
  }
  return {};
}

// The envelope in the reply's own JavaScript context.
GObjectPtr<JSCValue> envelope(JSCContext* context, const CommandAnswer& answer) {
  if (answer.is_bytes()) {
    auto object = adopt(jsc_value_new_object(context, nullptr, nullptr));
    auto ok = adopt(jsc_value_new_boolean(context, TRUE));
    jsc_value_object_set_property(object.get(), "ok", ok.get());
    GBytes* text = byte_string(answer.raw());
    // Built from bytes with a length, so a 0 in the answer does not cut the string short.
    auto bytes = adopt(jsc_value_new_string_from_bytes(context, text));
    g_bytes_unref(text);
    jsc_value_object_set_property(object.get(), "bytes", bytes.get());
    return object;
  }
  // A value travels as its JSON text, parsed again in the page: the reply channel does not keep
  // an object's member order, and the answers' order is part of their form.
  const Json body = answer.is_value() ? Json{{"ok", true}, {"json", answer.text()}}
                                      : Json{{"ok", false}, {"error", answer.error_text()}};
  const std::string text = to_compact_json(body);
  return adopt(jsc_value_new_from_json(context, text.c_str()));
}

// One pending reply. Answered at most once; answered with "no_answer" when dropped unanswered.
class PendingReply {
 public:
  // Takes its own references to the reply and the context, because the answer may come after the
  // caller has let go of them. The send step in answer() releases both.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  // After a real answer this call stops at the flag; otherwise it sends the error and thereby also
  // releases the two references.
  ~PendingReply() { answer(CommandAnswer::error("no_answer")); }

  void answer(CommandAnswer answer) {
    // The exchange lets just one caller through even when two threads answer at once, so the reply
    // is sent and released a single time.
    if (answered_.exchange(true)) return;
    // Copied to locals so that the closure does not capture `this`: the object may be gone before
    // the main thread runs it.
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    auto send = [reply, context, answer = std::move(answer)]() {
      auto value = envelope(context, answer);
      webkit_script_message_reply_return_value(reply, value.get());
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    // On the thread that owns the default main context the reply goes out before answer() returns;
    // from elsewhere it is handed over.
    if (g_main_context_is_owner(g_main_context_default())) {
      send();
    } else {
      run_on_main_thread(std::move(send));
    }
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

}  // namespace

Result<PageRequest> decode_page_message(JSCValue* message) {
  if (!jsc_value_is_object(message)) return fail("a bridge message must be an object");
  auto op = string_property(message, "op");
  if (!op) return fail(op.error());
  PageRequest request;
  // A default Result<void> means success, like the decoders' `return {}`, so window and app-info,
  // which do not assign it, pass the check at the end.
  Result<void> decoded;
  if (op.value() == "invoke") {
    request.kind = PageRequest::Kind::invoke;
    decoded = decode_invoke(message, request);
  } else if (op.value() == "emit") {
    request.kind = PageRequest::Kind::emit;
    decoded = decode_emit(message, request);
  } else if (op.value() == "window") {
    request.kind = PageRequest::Kind::window;
    auto action = string_property(message, "action");
    if (!action) return fail(action.error());
    // The action's text is not checked here; route_page_request answers an unknown one with an
    // error.
    request.action = std::move(action).value();
  } else if (op.value() == "app-info") {
    request.kind = PageRequest::Kind::app_info;
  } else {
    return fail("unknown bridge operation " + op.value());
  }
  if (!decoded) return fail(decoded.error());
  return request;
}

Respond respond_to(WebKitScriptMessageReply* reply, JSCContext* context) {
  // All copies of the returned function share this object. When the last copy goes without having
  // been called, the destructor answers the page.
  auto pending = std::make_shared<PendingReply>(reply, context);
  return [pending](CommandAnswer answer) { pending->answer(std::move(answer)); };
}

}  // namespace corvanith::shell
