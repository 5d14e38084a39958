/*
 * Registers, runs and finishes the pages' HTTP requests, and binds each step to a shell command. A
 * request is validated and stored under a new id, sent once on a thread of its own, and answered
 * in two parts: first the status and headers, then the body, which waits in the entry until it is
 * read. The entry map is shared by command handlers and exchange threads under one mutex, while
 * each entry has its own mutex for the body and atomics for its flags. Reading the body,
 * cancelling or failing removes the entry, after which its id is unknown.
 */
#include "shell/fetch/fetch_service.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>
#include <thread>

namespace corvanith::fetch {

// One request from registration to the reading of its body. It is held by shared pointer, because
// an exchange thread may still use it after a cancel has taken it out of the map.
struct FetchService::Entry {
  HttpRequest request;
  // Read by the running transfer without a lock, so that a cancel from another thread can stop it.
  std::atomic<bool> cancelled{false};
  std::atomic<bool> sent{false};
  // Guards only the body, which the exchange thread writes and a reader takes; the request is not
  // touched by other threads once sending has begun.
  std::mutex mutex;
  std::optional<Bytes> body;  // the answer's body, until read
};

namespace {

std::string upper(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The method as a browser's fetch takes it: the six standard ones in upper case whatever their
// case, other tokens as written; CONNECT, TRACE and TRACK refused.
Result<std::string> normalise_method(const Json& value) {
  // An absent method reaches this as null, because open passes null as the default.
  if (value.is_null()) return std::string("GET");
  if (!value.is_string()) return fail("invalid method");
  const std::string method = value.get<std::string>();
  const std::string upper_case = upper(method);
  static constexpr std::array<std::string_view, 6> standard{"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT"};
  if (std::ranges::find(standard, upper_case) != standard.end()) return upper_case;
  if (upper_case == "CONNECT" || upper_case == "TRACE" || upper_case == "TRACK") return fail("invalid method");
  // Borrows the header-name check, since a method must be a token too. Only success or failure
  // counts: the returned list is ignored, so a method spelled like a forbidden header still
  // passes.
  auto checked = page_request_headers({{method, ""}});
  if (!checked) return fail("invalid method");
  return method;
}

// Turns the page's pairs into a checked list. Order and repeated names are kept, so two "accept"
// pairs stay two; null gives an empty list, and one malformed pair fails the whole request.
Result<HeaderList> header_list_of(const Json& value) {
  HeaderList headers;
  if (value.is_null()) return headers;
  if (!value.is_array()) return fail("headers must be a list of [name, value] pairs");
  for (const auto& pair : value) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      return fail("headers must be a list of [name, value] pairs");
    headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return page_request_headers(headers);
}

// Builds the head of the answer without its body. Headers are pairs rather than an object so that
// repeated names survive.
Json response_json(const HttpResponse& response) {
  Json headers = Json::array();
  for (const auto& [name, value] : response.headers) headers.push_back(Json::array({name, value}));
  return Json{{"status", response.status},
              {"statusText", response.status_text},
              {"url", response.url},
              {"redirected", response.redirected},
              {"headers", std::move(headers)}};
}

// Finds the request id in the header when the call carries raw bytes, and otherwise in the JSON
// arguments, where a negative or fractional number is refused.
Result<std::uint64_t> rid_of(const shell::CommandCall& call) {
  if (call.body) {
    for (const auto& [name, value] : call.headers) {
      if (name.size() != 5) continue;
      std::string lower = name;
      std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (lower != "x-rid") continue;
      // Nineteen digits are at most 9999999999999999999, which fits in 64 bits, so the conversion
      // below cannot overflow. A bad value ends the search; a later header of the same name is not
      // tried.
      if (value.empty() || value.size() > 19 || !std::ranges::all_of(value, [](unsigned char c) { return std::isdigit(c); }))
        break;
      return std::stoull(value);
    }
    return fail("missing request id");
  }
  const auto found = call.args.find("rid");
  if (found == call.args.end() || !found->is_number_unsigned()) return fail("missing request id");
  return found->get<std::uint64_t>();
}

}  // namespace

FetchService::FetchService(TransferOptions options, std::unique_ptr<CookieJar> jar)
    : options_(std::move(options)), jar_(std::move(jar)) {}

// Checks every field before anything is stored, so a refused request leaves no entry behind and
// uses up no id.
Result<std::uint64_t> FetchService::open(const Json& args) {
  if (!args.is_object()) return fail("invalid request");
  const auto url_value = args.find("url");
  if (url_value == args.end() || !url_value->is_string()) return fail("invalid url");
  auto url = parse_fetch_url(url_value->get<std::string>());
  if (!url) return fail(url.error());
  if (!in_fetch_scope(url.value())) return fail(std::string(out_of_scope_error));
  auto method = normalise_method(args.value("method", Json()));
  if (!method) return fail(method.error());
  auto headers = header_list_of(args.value("headers", Json()));
  if (!headers) return fail(headers.error());
  const Json credentials = args.value("credentials", Json("same-origin"));
  if (!credentials.is_string()) return fail("invalid credentials mode");
  const std::string mode = credentials.get<std::string>();
  if (mode != "omit" && mode != "same-origin" && mode != "include") return fail("invalid credentials mode");

  auto entry = std::make_shared<Entry>();
  entry->request.url = std::move(url).value();
  entry->request.method = std::move(method).value();
  entry->request.headers = std::move(headers).value();
  // The pages' own origin is corvanith://app, so no address reached here is same-origin: only
  // "include" carries cookies, as in a browser.
  entry->request.include_credentials = mode == "include";
  std::lock_guard guard(mutex_);
  // Ids count up from 1 under the lock and are not reused, so a late cancel cannot hit a newer
  // request.
  const std::uint64_t rid = ++next_rid_;
  entries_.emplace(rid, std::move(entry));
  return rid;
}

std::shared_ptr<FetchService::Entry> FetchService::find(std::uint64_t rid) const {
  std::lock_guard guard(mutex_);
  const auto found = entries_.find(rid);
  return found == entries_.end() ? nullptr : found->second;
}

// Failures found before the thread starts are reported through `done` on the caller's thread;
// later results arrive on the exchange thread.
void FetchService::send(std::uint64_t rid, std::optional<Bytes> body, std::function<void(Result<Json>)> done) {
  auto entry = find(rid);
  if (!entry) return done(fail("unknown request"));
  // The atomic exchange lets exactly one caller through, even when two sends for one id arrive
  // together. This matters because the request is moved out below.
  if (entry->sent.exchange(true)) return done(fail("request already sent"));
  if (body) {
    if (entry->request.method == "GET" || entry->request.method == "HEAD") {
      // An empty body on GET or HEAD is accepted and treated as no body.
      if (!body->empty()) return done(fail("a GET or HEAD request has no body"));
    } else {
      entry->request.body = std::move(*body);
      entry->request.has_body = true;
    }
  }
  // The thread is detached, so it holds the service itself; the options, jar and map must outlive
  // the transfer. This needs a service owned by a shared pointer, as make_fetch_service creates
  // it.
  auto self = shared_from_this();
  // Shared, because the callback is still needed here if the thread cannot start and the lambda
  // has already been moved from.
  auto shared_done = std::make_shared<std::function<void(Result<Json>)>>(std::move(done));
  auto run = [self, rid, entry, shared_done]() {
    auto& done = *shared_done;
    auto answer = perform_http(std::move(entry->request), self->options_, entry->cancelled, self->jar_.get());
    // A cancel wins even over an answer that has fully arrived. It may have erased the entry
    // already, in which case the erase below does nothing.
    if (!answer || entry->cancelled.load()) {
      {
        std::lock_guard guard(self->mutex_);
        self->entries_.erase(rid);
      }
      return done(fail(answer ? std::string(cancelled_error) : answer.error()));
    }
    Json head = response_json(answer.value());
    {
      // The body is stored before `done` runs, so a page that asks for it as soon as it has the
      // head will find it.
      std::lock_guard guard(entry->mutex);
      entry->body = std::move(answer.value().body);
    }
    done(std::move(head));
  };
  try {
    std::thread(std::move(run)).detach();
  } catch (const std::system_error& error) {
    // No thread will ever finish this entry, so it is removed before the failure is reported.
    cancel(rid);
    (*shared_done)(fail(std::string("could not start the request: ") + error.what()));
  }
}

// Hands the body over once. Asking too early leaves the entry in place for another try; of two
// readers, the second gets "unknown request".
Result<Bytes> FetchService::take_body(std::uint64_t rid) {
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard guard(mutex_);
    const auto found = entries_.find(rid);
    if (found == entries_.end()) return fail("unknown request");
    entry = found->second;
    // Lock order is the map's mutex, then the entry's. The exchange thread never holds both, and
    // new code must not take them the other way round.
    std::lock_guard entry_guard(entry->mutex);
    if (!entry->body) return fail("the answer has not arrived");
    entries_.erase(found);
  }
  std::lock_guard guard(entry->mutex);
  return std::move(*entry->body);
}

// Sets the flag for a running transfer, then forgets the entry. An unknown id is ignored, so
// cancelling twice or after the body was read does nothing.
void FetchService::cancel(std::uint64_t rid) {
  std::lock_guard guard(mutex_);
  const auto found = entries_.find(rid);
  if (found == entries_.end()) return;
  found->second->cancelled = true;
  entries_.erase(found);
}

// The same as a cancel: it frees a waiting body, and would also stop an exchange still under way.
void FetchService::drop_body(std::uint64_t rid) { cancel(rid); }

// Counts entries not yet read, dropped or failed, including answers waiting for their reader. A
// cancelled exchange leaves the count at once, though its thread may still be winding down.
std::size_t FetchService::open_count() const {
  std::lock_guard guard(mutex_);
  return entries_.size();
}

Result<std::shared_ptr<FetchService>> make_fetch_service(const std::filesystem::path& local_data_dir,
                                                         TransferOptions options) {
  auto jar = CookieJar::open(local_data_dir / std::string(cookie_file_name));
  if (!jar) return fail(jar.error());
  return std::make_shared<FetchService>(std::move(options), std::move(jar).value());
}

// Stops at the first command the table refuses and returns that error; commands added before it
// are not taken out again. The handlers share ownership of the service.
Result<void> add_fetch_commands(shell::CommandTable& table, std::shared_ptr<FetchService> service) {
  // Answers the call itself when the id is missing or malformed, so a handler that gets no id must
  // return without responding again.
  auto with_rid = [](const shell::CommandCall& call, const shell::Respond& respond) -> std::optional<std::uint64_t> {
    auto rid = rid_of(call);
    if (!rid) {
      respond(shell::CommandAnswer::error(rid.error()));
      return std::nullopt;
    }
    return rid.value();
  };
  if (auto added = table.add("http_fetch", "http:allow-fetch",
                             [service](shell::CommandCall call, shell::Respond respond) {
                               auto rid = service->open(call.args);
                               if (!rid) return respond(shell::CommandAnswer::error(rid.error()));
                               respond(shell::CommandAnswer::value(Json{{"rid", rid.value()}}));
                             });
      !added)
    return added;
  if (auto added = table.add("http_fetch_send", "http:allow-fetch-send",
                             [service, with_rid](shell::CommandCall call, shell::Respond respond) {
                               const auto rid = with_rid(call, respond);
                               if (!rid) return;
                               // The id has to be read before the body is moved away, because the
                               // presence of a body decides where the id is looked for.
                               service->send(*rid, std::move(call.body), [respond](Result<Json> head) {
                                 respond(shell::CommandAnswer::from(std::move(head)));
                               });
                             });
      !added)
    return added;
  if (auto added = table.add("http_fetch_read_body", "http:allow-fetch-read-body",
                             [service, with_rid](shell::CommandCall call, shell::Respond respond) {
                               const auto rid = with_rid(call, respond);
                               if (!rid) return;
                               auto body = service->take_body(*rid);
                               if (!body) return respond(shell::CommandAnswer::error(body.error()));
                               respond(shell::CommandAnswer::bytes(std::move(body).value()));
                             });
      !added)
    return added;
  if (auto added = table.add("http_fetch_cancel", "http:allow-fetch-cancel",
                             [service, with_rid](shell::CommandCall call, shell::Respond respond) {
                               const auto rid = with_rid(call, respond);
                               if (!rid) return;
                               service->cancel(*rid);
                               respond(shell::CommandAnswer::value(nullptr));
                             });
      !added)
    return added;
  return table.add("http_fetch_cancel_body", "http:allow-fetch-cancel-body",
                   [service, with_rid](shell::CommandCall call, shell::Respond respond) {
                     const auto rid = with_rid(call, respond);
                     if (!rid) return;
                     service->drop_body(*rid);
                     respond(shell::CommandAnswer::value(nullptr));
                   });
}

}  // namespace corvanith::fetch
