/*
 * Calls go in the way the page's do and come back as text that can be compared. Harness builds the
 * command table over real state objects and fakes for the outside world; its call() routes a
 * request, runs the queued tasks and collects the answer, with json() and raw() as the two forms
 * of call. Several tests loop over command_specs(), so a command added there is covered by them,
 * while the literal counts (18 commands, 5 blocking jobs) have to be changed by hand.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "browser_bridge/waiting.hpp"
#include "clip/clip_state.hpp"
#include "clip/previous.hpp"
#include "commands/command_specs.hpp"
#include "commands/dispatcher.hpp"
#include "documents/saved_documents.hpp"
#include "shell/page_request.hpp"
#include "store/store.hpp"
#include "support/fake_secret_service.hpp"
#include "support/temp_folder.hpp"

// The dispatcher over every command: the shared command list, good calls and their answers' JSON,
// every missing or ill-typed argument, missing state, the quick window, names, and where each runs.
namespace {

using corvanith::Json;
using corvanith::Result;
namespace dispatch = corvanith::dispatch;
namespace shell = corvanith::shell;
namespace fs = std::filesystem;

// Holds at most one offer, the newest replacing the one before; withdrawing an older id leaves a
// newer offer in place. The mutex is there because commands may reach the clipboard from more than
// one thread.
class FakeClipboard final : public corvanith::platform::SecretClipboard {
 public:
  Result<void> offer(const std::string& text, OfferId id) override {
    std::lock_guard guard(mutex);
    held = {text, id};
    ++offers;
    return {};
  }
  bool holds(OfferId id) const override {
    std::lock_guard guard(mutex);
    return held && held->second == id;
  }
  void withdraw(OfferId id) override {
    std::lock_guard guard(mutex);
    if (held && held->second == id) held.reset();
  }
  mutable std::mutex mutex;
  std::optional<std::pair<std::string, OfferId>> held;
  int offers = 0;
};

// Records the paths and starts no program. open() is const in the interface, so the mutex and the
// list are mutable.
class FakeLauncher final : public corvanith::platform::DefaultAppLauncher {
 public:
  Result<void> open(const fs::path& file) const override {
    std::lock_guard guard(mutex);
    opened.push_back(file);
    return {};
  }
  mutable std::mutex mutex;
  mutable std::vector<fs::path> opened;
};

// Tasks wait in a queue until the test runs them, so a test sees whether a command answered inside
// the dispatcher or only from its task; blocking-pool work runs on a thread of its own.
struct Runners {
  std::mutex mutex;
  std::deque<std::function<void()>> tasks;
  std::atomic<int> spawned{0};
  std::atomic<int> blocking{0};

  // Each task is moved out under the lock and run after the lock is released, so a task may queue
  // another without deadlock; the loop picks that one up as well before it returns.
  void run_tasks() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard guard(mutex);
        if (tasks.empty()) return;
        task = std::move(tasks.front());
        tasks.pop_front();
      }
      task();
    }
  }
};

struct Harness {
  corvanith::testing_support::TempFolder temp;
  corvanith::platform::FixedEnvironment env;
  std::shared_ptr<corvanith::testing_support::FakeSecretService> keyring = std::make_shared<corvanith::testing_support::FakeSecretService>();
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  FakeLauncher launcher;
  std::shared_ptr<Runners> runners = std::make_shared<Runners>();
  std::shared_ptr<corvanith::store::Store> store;
  std::shared_ptr<corvanith::clip::ClipState> clip;
  std::shared_ptr<corvanith::clip::Previous> previous = std::make_shared<corvanith::clip::Previous>();
  std::shared_ptr<corvanith::documents::SavedDocuments> saved = std::make_shared<corvanith::documents::SavedDocuments>();
  std::shared_ptr<corvanith::native::Waiting> waiting = std::make_shared<corvanith::native::Waiting>();
  std::vector<std::string> typed;
  std::shared_ptr<dispatch::DispatchServices> services = std::make_shared<dispatch::DispatchServices>();
  shell::CommandTable table;
  shell::PermissionTable permissions;

  // With manage_state false the commands are still added but no state object is registered, which
  // is what the missing-state test needs.
  explicit Harness(bool manage_state = true) {
    fs::create_directories(temp.path() / "home");
    fs::create_directories(temp.path() / "config");
    fs::create_directories(temp.path() / "runtime");
    // The home, configuration and runtime folders lie inside the temporary folder, so what the
    // commands write there goes away with it.
    env.set("HOME", (temp.path() / "home").native());
    env.set("XDG_CONFIG_HOME", (temp.path() / "config").native());
    env.set("XDG_RUNTIME_DIR", (temp.path() / "runtime").native());
    // The harness does not create this folder, so a lookup under it finds nothing.
    env.set("LOCALAPPDATA", (temp.path() / "nowhere").native());
    store = std::make_shared<corvanith::store::Store>(temp.path() / "state.json", keyring);
    // The factory hands out the one shared fake, so a test can look at what clip_copy placed.
    clip = std::make_shared<corvanith::clip::ClipState>([c = clipboard] { return c; });

    services->keystore.secrets = keyring;
    services->keystore.bound = std::chrono::seconds(10);
    // env and launcher are handed over as plain pointers into this object, and type_into captures
    // this, so the harness must stay where it was built and outlive its calls.
    services->env = &env;
    services->launcher = &launcher;
    services->program_path = [] { return Result<std::string>("/opt/corvanith/corvanith"); };
    // Records the text and reports success before returning, so type_into_previous has nothing
    // left to wait for.
    services->type_into = [this](const corvanith::clip::Previous&, std::shared_ptr<corvanith::clip::QuickWindow>,
                                 std::string value, corvanith::clip::TypingDone done) {
      typed.push_back(value);
      done({});
    };
    // Holds the runners by shared pointer, not through this, so the queue stays valid for as long
    // as the services keep the function.
    services->spawn_task = [r = runners](std::function<void()> task) {
      ++r->spawned;
      std::lock_guard guard(r->mutex);
      r->tasks.push_back(std::move(task));
    };
    // A real thread, so the answer arrives from elsewhere and call() has to wait for it; nothing
    // joins the thread.
    services->blocking = [r = runners](std::function<void()> job) {
      ++r->blocking;
      std::thread(std::move(job)).detach();
    };
    if (manage_state) {
      services->states->manage(store);
      services->states->manage(clip);
      services->states->manage(previous);
      services->states->manage(saved);
      services->states->manage(waiting);
    }
    // A constructor cannot use gtest's ASSERT macros, so a table that fails to build stops the
    // test by throwing.
    if (auto added = dispatch::add_dispatched_commands(table, services); !added) throw std::runtime_error(added.error());
  }

  struct NoOperations final : shell::PageOperations {
    void emit(const std::optional<std::string>&, const std::string&, const Json&) override {}
    void window_action(std::string_view, std::string_view) override {}
  };

  // Routes the call as the shell does (permission check first). `answered_at_once` tells whether the
  // answer came before any task ran.
  struct Outcome {
    std::optional<shell::CommandAnswer> answer;
    bool answered_at_once = false;
  };

  Outcome call(const std::string& name, shell::CommandCall call, const std::string& window = "main") {
    shell::PageRequest request;
    request.kind = shell::PageRequest::Kind::invoke;
    request.command = name;
    request.call = std::move(call);
    // The promise and the counter are shared with the callback because a late answer may arrive
    // after call() has given up and returned.
    auto promise = std::make_shared<std::promise<shell::CommandAnswer>>();
    auto future = promise->get_future();
    auto once = std::make_shared<std::atomic<int>>(0);
    NoOperations operations;
    shell::route_page_request(std::move(request), window, permissions, table, operations,
                              [promise, once](shell::CommandAnswer answer) {
                                // Only the first answer fulfils the promise: a second set_value
                                // would throw in whichever thread delivered it. Later ones are
                                // still counted for the check below.
                                if (once->fetch_add(1) == 0) promise->set_value(std::move(answer));
                              });
    Outcome outcome;
    // Must be read before run_tasks(): no queued task has run yet, so a ready answer came from the
    // dispatcher itself.
    outcome.answered_at_once = future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    runners->run_tasks();
    // Tasks run on this thread, but one may hand its work to a blocking thread, so the answer can
    // still be on its way.
    if (future.wait_for(std::chrono::seconds(15)) == std::future_status::ready) outcome.answer = future.get();
    // A second answer would show here.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_LE(once->load(), 1) << name << " answered more than once";
    return outcome;
  }

  shell::CommandAnswer json(const std::string& name, Json args, const std::string& window = "main") {
    shell::CommandCall c;
    c.args = std::move(args);
    auto outcome = call(name, std::move(c), window);
    // A timeout becomes an ordinary error answer, so the text comparison in the test fails with a
    // readable reason.
    if (!outcome.answer) return shell::CommandAnswer::error("test: no answer");
    return *outcome.answer;
  }

  shell::CommandAnswer raw(const std::string& name, const std::string& bytes, std::map<std::string, std::string> headers) {
    shell::CommandCall c;
    c.body = shell::Bytes(bytes.begin(), bytes.end());
    c.headers = std::move(headers);
    auto outcome = call(name, std::move(c));
    if (!outcome.answer) return shell::CommandAnswer::error("test: no answer");
    return *outcome.answer;
  }

  std::string store_text() {
    std::ifstream in(temp.path() / "state.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// One text for three kinds of answer. The prefixes keep them apart: a refusal reads "error:
// not_allowed", file contents read "bytes: hello", and JSON stands as it is, so a null answer is
// the text null.
std::string value_text(const shell::CommandAnswer& answer) {
  if (answer.is_error()) return "error: " + answer.error_text();
  if (answer.is_bytes()) return "bytes: " + std::string(answer.raw().begin(), answer.raw().end());
  return answer.text();
}

Json read_command_list() {
  std::ifstream in(fs::path(CORVANITH_SOURCE_DIR) / "config" / "commands.json", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  auto parsed = corvanith::parse_json_strict(text.str());
  if (!parsed) throw std::runtime_error("config/commands.json is not JSON");
  return *parsed;
}

TEST(Dispatcher, TableEqualsTheSharedCommandList) {
  const Json list = read_command_list().at("commands");
  const auto& specs = dispatch::command_specs();
  ASSERT_EQ(list.size(), specs.size());
  ASSERT_EQ(specs.size(), 18u);
  // Compared index by index, so the order of the list counts, for commands and for their arguments
  // and headers.
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const auto& spec = specs[i];
    const Json& entry = list[i];
    SCOPED_TRACE(std::string(spec.name));
    EXPECT_EQ(entry.at("name"), spec.name);
    // args, headers and body may be left out of an entry; a missing list means none, and a missing
    // body means json.
    const Json args = entry.value("args", Json::array());
    ASSERT_EQ(args.size(), spec.args.size());
    for (std::size_t a = 0; a < args.size(); ++a) {
      EXPECT_EQ(args[a].at("key"), spec.args[a].key);
      EXPECT_EQ(args[a].at("type"), dispatch::arg_type_name(spec.args[a].type));
    }
    EXPECT_EQ(entry.value("body", "json") == "raw", spec.raw_body);
    const Json headers = entry.value("headers", Json::array());
    ASSERT_EQ(headers.size(), spec.headers.size());
    for (std::size_t h = 0; h < headers.size(); ++h) EXPECT_EQ(headers[h], spec.headers[h]);
    const Json state = entry.at("state");
    EXPECT_EQ(state.is_null() ? std::string() : state.get<std::string>(), dispatch::state_key_name(spec.state));
    EXPECT_EQ(entry.at("runs"), dispatch::runs_name(spec.runs));
    EXPECT_EQ(entry.at("answer"), spec.answer == dispatch::AnswerForm::bytes ? "bytes" : "json");
  }
}

TEST(Dispatcher, EveryCommandIsInTheShellTableForTheMainWindowOnly) {
  Harness h;
  // The size check rules out an extra command that the loop over the specs would not notice.
  EXPECT_EQ(h.table.size(), 18u);
  for (const auto& spec : dispatch::command_specs()) {
    const shell::Command* command = h.table.find(spec.name);
    ASSERT_NE(command, nullptr) << spec.name;
    EXPECT_EQ(command->permission, shell::allow_permission_for(spec.name));
    EXPECT_TRUE(h.permissions.allows("main", command->permission)) << spec.name;
    EXPECT_FALSE(h.permissions.allows("quick", command->permission)) << spec.name;
  }
}

TEST(Dispatcher, GoodCallsAnswerTheirJson) {
  Harness h;
  EXPECT_EQ(value_text(h.json("store_set", {{"items", {{"b", {1, 2}}, {"a", "x"}}}})), "null");
  // Asked for as b, a, missing: the answer is in key order and leaves the unknown key out, where a
  // null could be mistaken for a stored value.
  EXPECT_EQ(value_text(h.json("store_get", {{"keys", {"b", "a", "missing"}}})), R"({"a":"x","b":[1,2]})");
  EXPECT_EQ(value_text(h.json("store_get", {{"keys", Json::array()}})), "{}");
  EXPECT_EQ(value_text(h.json("store_remove", {{"keys", {"a"}}})), "null");
  EXPECT_EQ(value_text(h.json("store_get", {{"keys", {"a", "b"}}})), R"({"b":[1,2]})");

  EXPECT_EQ(value_text(h.json("clip_copy", {{"value", "s3cret"}, {"clearAfterMs", 1500}})), "null");
  ASSERT_TRUE(h.clipboard->held);
  EXPECT_EQ(h.clipboard->held->first, "s3cret");

  // Walks the entry through absent, set, read and removed. An absent secret is null and not an
  // error, and removing it twice succeeds both times.
  EXPECT_EQ(value_text(h.json("keystore_get", Json::object())), "null");
  EXPECT_EQ(value_text(h.json("keystore_set", {{"value", "device secret"}})), "null");
  EXPECT_EQ(value_text(h.json("keystore_get", Json::object())), R"("device secret")");
  EXPECT_EQ(value_text(h.json("keystore_remove", Json::object())), "null");
  EXPECT_EQ(value_text(h.json("keystore_remove", Json::object())), "null");
  EXPECT_EQ(value_text(h.json("keystore_get", Json::object())), "null");

  EXPECT_EQ(value_text(h.json("type_into_previous", {{"value", "typed text"}})), "null");
  EXPECT_EQ(h.typed, std::vector<std::string>{"typed text"});

  // The on and off answers differ (2, then 0), and chrome-host.json under the configuration folder
  // appears and goes with them.
  EXPECT_EQ(value_text(h.json("native_setup", {{"on", true}})), "2");
  EXPECT_TRUE(fs::exists(h.temp.path() / "config" / "org.corvanith.desktop" / "chrome-host.json"));
  EXPECT_EQ(value_text(h.json("native_setup", {{"on", false}})), "0");
  EXPECT_FALSE(fs::exists(h.temp.path() / "config" / "org.corvanith.desktop" / "chrome-host.json"));

  EXPECT_EQ(value_text(h.json("plumewick_available", Json::object())), "false");

  // The shell's answer: replaced, or kept (a test build under the driver).
  int replacements = 0;
  bool replaces = true;
  // The commands share the services object, so a hook set after they were added takes effect. It
  // reads replaces by reference, which lets the test change the outcome between calls.
  h.services->replace_web_process = [&] {
    ++replacements;
    return corvanith::Result<bool>(replaces);
  };
  // The handover goes to the next page's one take; a kept process leaves none behind.
  const Json handover = {{"openCopies", {{{"id", "d1"}, {"path", "/run/x/a.odt"}}}}};
  // The sequence is: nothing to take, a replacement stores the handover, one take returns it, the
  // next finds null. With replaces false the call answers false and the take after it is null.
  EXPECT_EQ(value_text(h.json("take_handover", Json::object())), "null");
  EXPECT_EQ(value_text(h.json("replace_web_process", {{"handover", handover}})), "true");
  EXPECT_EQ(value_text(h.json("take_handover", Json::object())), handover.dump());
  EXPECT_EQ(value_text(h.json("take_handover", Json::object())), "null");
  replaces = false;
  EXPECT_EQ(value_text(h.json("replace_web_process", {{"handover", handover}})), "false");
  EXPECT_EQ(value_text(h.json("take_handover", Json::object())), "null");
  EXPECT_EQ(replacements, 2);
  // The handover is required (null when there is nothing to hand over).
  EXPECT_EQ(value_text(h.json("replace_web_process", Json::object())),
            "error: argument handover of command replace_web_process: missing");
  EXPECT_EQ(replacements, 2);

  const auto saved = h.raw("save_download", "hello", {{"x-name", "report%20one.txt"}});
  ASSERT_TRUE(saved.is_value()) << value_text(saved);
  const std::string path = saved.json().get<std::string>();
  // The x-name header is percent-encoded: report%20one.txt becomes report one.txt. The harness
  // does not make Downloads, so the command has to create it.
  EXPECT_EQ(fs::path(path), fs::canonical(h.temp.path() / "home" / "Downloads" / "report one.txt"));
  EXPECT_EQ(value_text(h.json("read_document", {{"path", path}})), "bytes: hello");
  const auto stat = h.json("stat_document", {{"path", path}}).json();
  ASSERT_TRUE(stat.is_array() && stat.size() == 2) << stat.dump();
  EXPECT_EQ(stat[0], 5);
  EXPECT_GT(stat[1].get<std::int64_t>(), 0);
  EXPECT_EQ(value_text(h.json("discard_document", {{"path", path}})), "null");
  EXPECT_TRUE(fs::exists(path));  // a saved download is left alone

  // The copy's answer keeps its members in their declared order.
  const auto opened = h.raw("open_document", "draft", {{"x-name", "draft.txt"}, {"x-with", "default"}});
  ASSERT_TRUE(opened.is_value()) << value_text(opened);
  // rfind with position 0 tests for a prefix. The order is checked on the answer's own text, not
  // on a parsed object.
  EXPECT_EQ(opened.text().rfind(R"({"dir":)", 0), 0u) << opened.text();
  EXPECT_NE(opened.text().find(R"(,"app":"default","changed":false})"), std::string::npos) << opened.text();
  const std::string copy = opened.json().at("path").get<std::string>();
  ASSERT_EQ(h.launcher.opened.size(), 1u);
  EXPECT_EQ(h.launcher.opened[0], fs::path(copy));
  EXPECT_EQ(value_text(h.json("read_document", {{"path", copy}})), "bytes: draft");
  EXPECT_EQ(value_text(h.json("discard_document", {{"path", copy}})), "null");
  EXPECT_FALSE(fs::exists(fs::path(copy).parent_path()));
}

TEST(Dispatcher, NativeAnswerReachesTheWaitingRequestAndIgnoresUnknownIds) {
  Harness h;
  const std::uint64_t id = h.waiting->take_id();
  auto [sender, receiver] = corvanith::native::make_answer_channel();
  // The sender must be registered under the id before the answer is sent; otherwise nobody is
  // waiting for it and the call still answers null, with nothing delivered.
  h.waiting->register_answer(id, std::move(sender));
  EXPECT_EQ(value_text(h.json("native_answer", {{"id", id}, {"answer", {{"ok", true}, {"sealed", "v1.x"}}}})), "null");
  const auto& clock = corvanith::native::steady_wait_clock();
  // A deadline of now means no waiting: json() has returned, so the answer must already be in the
  // channel.
  const auto delivered = receiver.receive_until(clock, clock.now());
  ASSERT_TRUE(delivered);
  EXPECT_EQ(*delivered, (Json{{"ok", true}, {"sealed", "v1.x"}}));
  EXPECT_FALSE(h.waiting->is_pending(id));
  // Nobody waits for these; null either way, and null itself is a valid answer.
  EXPECT_EQ(value_text(h.json("native_answer", {{"id", id}, {"answer", nullptr}})), "null");
  EXPECT_EQ(value_text(h.json("native_answer", {{"id", 999}, {"answer", "x"}})), "null");
}

// Values the Part refuses for each argument type.
std::vector<Json> refused_values(dispatch::ArgType type) {
  using enum dispatch::ArgType;
  switch (type) {
    case text: return {1, true, nullptr, Json::array({"a"}), Json::object()};
    // The list values show that elements are checked too: one number or null among them spoils the
    // whole list.
    case text_list: return {nullptr, "a", Json::array({"a", 1}), Json::array({nullptr}), Json::object()};
    case object: return {nullptr, Json::array(), "x", 1};
    case u64: {
      std::vector<Json> values{-1, 1500.5, "1500", nullptr, true};
      // Parsed from text to keep the written form: 1500.0 and 1e3 are whole numbers written as
      // floating point, and 18446744073709551616 is 2^64, one more than a u64 holds.
      for (const char* text : {"1500.0", "1e3", "18446744073709551616"}) {
        values.push_back(*corvanith::parse_json_strict(text));
      }
      return values;
    }
    case boolean: return {1, "true", nullptr, 0};
    // Nothing is refused for this type, so such an argument can fail only by being missing.
    case any: return {};
  }
  return {};
}

// A good value of each type, to fill the arguments that are not under test.
Json good_value(dispatch::ArgType type) {
  using enum dispatch::ArgType;
  switch (type) {
    case text: return "ok";
    case text_list: return Json::array({"k"});
    case object: return Json::object({{"k", 1}});
    case u64: return 1000;
    case boolean: return false;
    // A null value still counts as present.
    case any: return nullptr;
  }
  return nullptr;
}

TEST(Dispatcher, EveryMissingOrIllTypedArgumentFailsBeforeTheBodyRuns) {
  Harness h;
  const std::string store_before = h.store_text();
  for (const auto& spec : dispatch::command_specs()) {
    for (std::size_t a = 0; a < spec.args.size(); ++a) {
      Json args = Json::object();
      // Starts from a full set of good values and spoils one, so the error can come from no other
      // argument and its text must name this key.
      for (const auto& other : spec.args) args[std::string(other.key)] = good_value(other.type);
      const std::string key(spec.args[a].key);
      const std::string prefix = "argument " + key + " of command " + std::string(spec.name) + ": ";
      Json missing = args;
      missing.erase(key);
      EXPECT_EQ(value_text(h.json(std::string(spec.name), missing)), "error: " + prefix + "missing");
      for (const Json& bad : refused_values(spec.args[a].type)) {
        Json call = args;
        call[key] = bad;
        const auto answer = h.json(std::string(spec.name), call);
        ASSERT_TRUE(answer.is_error()) << spec.name << " took " << key << " = " << bad.dump();
        // The part before the reason is fixed, for example "argument keys of command store_get: ";
        // the reason varies with the value, so it is only required to be there.
        EXPECT_EQ(answer.error_text().rfind(prefix, 0), 0u) << answer.error_text();
        EXPECT_GT(answer.error_text().size(), prefix.size()) << "the reason is given";
      }
    }
  }
  // No body ran: nothing stored, copied, typed, answered, registered or handed to the pool.
  EXPECT_EQ(h.store_text(), store_before);
  EXPECT_EQ(h.clipboard->offers, 0);
  EXPECT_TRUE(h.typed.empty());
  EXPECT_EQ(h.runners->blocking.load(), 0);
  EXPECT_FALSE(fs::exists(h.temp.path() / "config" / "org.corvanith.desktop"));
  EXPECT_TRUE(h.keyring->items().empty());
}

TEST(Dispatcher, ArgumentsAreTakenInOrderAndAtTheEdgesOfTheirRange) {
  Harness h;
  // Both arguments are wrong here; the error names value because it is taken first.
  EXPECT_EQ(value_text(h.json("clip_copy", {{"value", 1}, {"clearAfterMs", -1}})),
            "error: argument value of command clip_copy: expected a string, got number");
  EXPECT_EQ(value_text(h.json("native_answer", Json::object())), "error: argument id of command native_answer: missing");
  EXPECT_EQ(value_text(h.json("clip_copy", {{"value", "a"}, {"clearAfterMs", 0}})), "null");
  // 2^64 - 1 is the largest value accepted; one more is among the refused values above.
  EXPECT_EQ(value_text(h.json("clip_copy", {{"value", "b"}, {"clearAfterMs", *corvanith::parse_json_strict("18446744073709551615")}})), "null");
  EXPECT_EQ(value_text(h.json("store_get", {{"keys", "single"}})),
            "error: argument keys of command store_get: expected a list of strings, got string");
  EXPECT_EQ(value_text(h.json("store_set", {{"items", Json::object()}, {"extra", 1}})), "null");  // other keys are ignored
}

TEST(Dispatcher, RawBodiesAndArgumentsAreNotInterchangeable) {
  Harness h;
  // A raw-body command given JSON has no body to read and answers bad_request.
  EXPECT_EQ(value_text(h.json("save_download", {{"x-name", "a.txt"}})), "error: bad_request");
  EXPECT_EQ(value_text(h.json("open_document", Json::object())), "error: bad_request");
  for (const char* name : {"read_document", "stat_document", "discard_document"}) {
    // A path sent as the raw body is not taken as the path argument.
    EXPECT_EQ(value_text(h.raw(name, "/etc/passwd", {})),
              "error: argument path of command " + std::string(name) + ": the call carried no JSON arguments");
  }
  EXPECT_EQ(value_text(h.raw("store_get", "x", {})),
            "error: argument keys of command store_get: the call carried no JSON arguments");
  // Sent as an argument, the path is read and the location rule refuses it instead, which shows
  // the errors above came from the form of the call.
  EXPECT_EQ(value_text(h.json("read_document", {{"path", "/etc/passwd"}})), "error: not_allowed");
}

TEST(Dispatcher, AMissingStateObjectFailsFirstNamingItsKey) {
  Harness h(/*manage_state=*/false);
  for (const auto& spec : dispatch::command_specs()) {
    if (spec.state == dispatch::StateKey::none) continue;
    // Even with its arguments missing, the state is looked up first.
    const auto answer = spec.raw_body ? h.raw(std::string(spec.name), "x", {}) : h.json(std::string(spec.name), Json::object());
    EXPECT_EQ(value_text(answer), "error: state " + std::string(dispatch::state_key_name(spec.state)) + " of command " +
                                      std::string(spec.name) + " is not managed");
  }
  EXPECT_FALSE(fs::exists(h.temp.path() / "state.json"));
}

TEST(Dispatcher, TheQuickWindowIsRefusedEveryCommand) {
  Harness h;
  for (const auto& spec : dispatch::command_specs()) {
    const std::string name(spec.name);
    shell::CommandCall call;
    call.args = {{"keys", {"a"}}, {"items", {{"a", 1}}}, {"value", "v"}, {"clearAfterMs", 5},
                 {"on", true},    {"id", 1},            {"answer", 1},   {"path", "/tmp/x"}};
    const auto outcome = h.call(name, call, "quick");
    ASSERT_TRUE(outcome.answer);
    // At once and, as checked below, with no task spawned: the refusal is made before any command
    // work starts.
    EXPECT_TRUE(outcome.answered_at_once);
    EXPECT_EQ(value_text(*outcome.answer), "error: window quick is not allowed to call " + name);
  }
  EXPECT_EQ(h.runners->spawned.load(), 0);
  EXPECT_EQ(h.clipboard->offers, 0);
  EXPECT_FALSE(fs::exists(h.temp.path() / "state.json"));
  EXPECT_FALSE(fs::exists(h.temp.path() / "config" / "org.corvanith.desktop"));
}

TEST(Dispatcher, NamesMatchExactly) {
  Harness h;
  // Differences of case, spaces, dash and length, and the empty name, are not repaired.
  for (const char* name : {"Store_get", "store_get ", " store_get", "STORE_GET", "store-get", "store_ge", ""}) {
    EXPECT_EQ(value_text(h.json(name, {{"keys", Json::array()}})), "error: command " + std::string(name) + " not found");
  }
}

TEST(Dispatcher, EachCommandRunsWhereItsSpecSays) {
  Harness h;
  for (const auto& spec : dispatch::command_specs()) {
    const std::string name(spec.name);
    // Taken afresh for each command, so the check below sees the one task this call adds.
    const int spawned = h.runners->spawned;
    shell::CommandCall call;
    if (spec.raw_body) {
      call.body = shell::Bytes{'x'};
    } else {
      for (const auto& arg : spec.args) call.args[std::string(arg.key)] = good_value(arg.type);
      if (spec.name == "native_setup") call.args["on"] = false;
    }
    const auto outcome = h.call(name, call);
    // An error counts as an answer here: the document commands refuse the path ok, yet still show
    // where they ran.
    ASSERT_TRUE(outcome.answer) << name;
    if (spec.runs == dispatch::Runs::main_thread) {
      EXPECT_TRUE(outcome.answered_at_once) << name << " answers inside the dispatcher";
      EXPECT_EQ(h.runners->spawned, spawned) << name;
    } else {
      EXPECT_FALSE(outcome.answered_at_once) << name << " answers from its task";
      EXPECT_EQ(h.runners->spawned, spawned + 1) << name;
    }
  }
  // The credential store (three calls), opening a copy and saving a download go to the blocking
  // pool; reading, stating and discarding refuse the path "ok" before reaching it. Typing starts
  // inside the dispatcher: it steps on the main loop and never blocks it.
  EXPECT_EQ(h.runners->blocking.load(), 5);
  EXPECT_EQ(h.typed.size(), 1u);
}

TEST(Dispatcher, TwoKeystoreCallsAtOnceBothComplete) {
  Harness h;
  ASSERT_EQ(value_text(h.json("keystore_set", {{"value", "both"}})), "null");
  // Both calls drain the same task queue, so one thread may run the other's task. Both still
  // finish, because an answer goes to the promise of the call it belongs to.
  auto first = std::async(std::launch::async, [&] { return value_text(h.json("keystore_get", Json::object())); });
  auto second = std::async(std::launch::async, [&] { return value_text(h.json("keystore_get", Json::object())); });
  EXPECT_EQ(first.get(), R"("both")");
  EXPECT_EQ(second.get(), R"("both")");
}

TEST(Dispatcher, BodyFailuresAreTheirOwnTexts) {
  Harness h;
  h.keyring->set_mode(corvanith::testing_support::FakeSecretService::Mode::failing);
  const auto answer = h.json("keystore_get", Json::object());
  ASSERT_TRUE(answer.is_error());
  EXPECT_FALSE(answer.error_text().empty());
  // Has no HOME, so a download has nowhere to go. services holds a plain pointer to it, so it must
  // live through the calls below.
  corvanith::platform::FixedEnvironment homeless({{"XDG_RUNTIME_DIR", (h.temp.path() / "runtime").native()}});
  h.services->env = &homeless;
  EXPECT_EQ(value_text(h.raw("save_download", "x", {})), "error: no_home");
  EXPECT_EQ(value_text(h.raw("open_document", "x", {{"x-with", "plumewick"}})), "error: no_plumewick");
  // Before the commands are joined to the windows there is no web view to replace.
  EXPECT_EQ(value_text(h.json("replace_web_process", {{"handover", {{"openCopies", Json::array()}}}})),
            "error: no web view to replace");
  // The replacement failed, so its handover must not be left for a later page.
  EXPECT_EQ(value_text(h.json("take_handover", Json::object())), "null");
}

}  // namespace
