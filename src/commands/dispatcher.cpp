/*
 * Builds one closure for each row of the command list and puts it in the shell's table. When a
 * call comes in, its closure takes the state object and the arguments, then hands both to the body
 * chosen for the row, which answers through the respond callback. Bodies read arguments by
 * position, so the argument order of a row and the indices in its body must change together. The
 * closures share one services object, and two of the commands also share its handover slot, one
 * filling it and the other emptying it.
 */
#include "commands/dispatcher.hpp"

#include <utility>
#include <vector>

#include "browser_bridge/native_answer.hpp"
#include "clip/clip_copy.hpp"
#include "commands/command_specs.hpp"
#include "documents/document_commands.hpp"
#include "store/store_commands.hpp"

namespace corvanith::dispatch {

namespace {

using shell::CommandAnswer;
using shell::CommandCall;
using shell::Respond;

// A call whose state and arguments have been taken: the arguments in their decoding order.
struct Prepared {
  // Owns a share of the object with its type erased, and stays null for a row whose state key is
  // none.
  std::shared_ptr<void> state;
  std::vector<Json> args;

  template <class T>
  T& state_as() const {
    // The cast is unchecked: T must be the type find_state looks up for this row's key. With the
    // key none there is no object to refer to, so such a body must not call this.
    return *static_cast<T*>(state.get());
  }
};

using Services = std::shared_ptr<const DispatchServices>;
using Body = void (*)(const Services& services, const CommandCall& call, Prepared& prepared, Respond respond);

// Pairs each key with the type its object was registered under. The body of a command must name
// the same type in state_as.
std::shared_ptr<void> find_state(const StateRegistry& states, StateKey key) {
  switch (key) {
    case StateKey::none: return nullptr;
    case StateKey::store: return states.find<store::Store>();
    case StateKey::clipboard: return states.find<clip::ClipState>();
    case StateKey::previous: return states.find<clip::Previous>();
    case StateKey::saved: return states.find<documents::SavedDocuments>();
    case StateKey::waiting: return states.find<native::Waiting>();
  }
  return nullptr;
}

// Steps 1 and 2 of every command: the state object, then each argument in order.
Result<Prepared> prepare(const CommandSpec& spec, const CommandCall& call, const StateRegistry& states) {
  Prepared prepared;
  // State comes before arguments, so a call that lacks its state and also has a bad argument is
  // answered with the state failure.
  if (spec.state != StateKey::none) {
    prepared.state = find_state(states, spec.state);
    if (!prepared.state) return fail(state_not_managed(spec.name, state_key_name(spec.state)));
  }
  prepared.args.reserve(spec.args.size());
  for (const ArgSpec& arg : spec.args) {
    auto value = take_argument(call, spec.name, arg.key, arg.type);
    if (!value) return fail(value.error());
    prepared.args.push_back(std::move(value).value());
  }
  return prepared;
}

// The blocking pool, holding the call's state object until the work has run.
documents::BlockingRunner keeping(const Services& services, const Prepared& p) {
  // The state pointer is copied into the runner and again into each job. Prepared is gone once the
  // body's run ends, while a job may still be queued and using the object.
  return [runner = services->blocking, state = p.state](std::function<void()> job) {
    runner([state, job = std::move(job)] { job(); });
  };
}

CommandAnswer null_or_error(const Result<void>& result) {
  return result ? CommandAnswer::value(nullptr) : CommandAnswer::error(result.error());
}

std::vector<std::string> texts(const Json& list) { return list.get<std::vector<std::string>>(); }

// The bodies, one per command. Each ends in exactly one answer.

void store_get_body(const Services&, const CommandCall&, Prepared& p, Respond respond) {
  respond(CommandAnswer::from(corvanith::store_get(p.state_as<store::Store>(), texts(p.args[0]))));
}

void store_set_body(const Services&, const CommandCall&, Prepared& p, Respond respond) {
  respond(CommandAnswer::from(corvanith::store_set(p.state_as<store::Store>(), p.args[0])));
}

void store_remove_body(const Services&, const CommandCall&, Prepared& p, Respond respond) {
  respond(CommandAnswer::from(corvanith::store_remove(p.state_as<store::Store>(), texts(p.args[0]))));
}

void clip_copy_body(const Services&, const CommandCall&, Prepared& p, Respond respond) {
  // Both conversions rely on the row's order: the text first, the number second.
  respond(null_or_error(clip::clip_copy(p.state_as<clip::ClipState>(), p.args[0].get<std::string>(),
                                        p.args[1].get<std::uint64_t>())));
}

// The credential store is awaited for up to a minute: always off the main thread and the workers.
template <Result<Json> (*Call)(const Keystore&)>
void keystore_body(const Services& services, std::string_view name, Respond respond) {
  // The job captures the shared services by value, so the keystore it uses stays alive after this
  // body has returned. Call is a template argument and needs no capture.
  documents::answer_from_blocking_pool(
      services->blocking, name, [services] { return CommandAnswer::from(Call(services->keystore)); },
      std::move(respond));
}

void keystore_get_body(const Services& services, const CommandCall&, Prepared&, Respond respond) {
  keystore_body<corvanith::keystore_get>(services, "keystore_get", std::move(respond));
}

void keystore_remove_body(const Services& services, const CommandCall&, Prepared&, Respond respond) {
  keystore_body<corvanith::keystore_remove>(services, "keystore_remove", std::move(respond));
}

void keystore_set_body(const Services& services, const CommandCall&, Prepared& p, Respond respond) {
  // Does not go through keystore_body because its call also takes a value. The string is copied
  // out of the arguments here, since they no longer exist when the job runs later.
  documents::answer_from_blocking_pool(
      services->blocking, "keystore_set",
      [services, value = p.args[0].get<std::string>()] {
        return CommandAnswer::from(corvanith::keystore_set(services->keystore, value));
      },
      std::move(respond));
}

// Typing steps through the main loop in short turns (its X11 calls belong to that thread) and
// never blocks it, so it starts right here, on the main thread.
void type_into_previous_body(const Services& services, const CommandCall&, Prepared& p, Respond respond) {
  // The quick window is fetched now, while still on the main thread. The callback keeps its own
  // copy of respond, because typing can finish after this body has returned.
  services->type_into(p.state_as<clip::Previous>(), services->quick_window(), p.args[0].get<std::string>(),
                      [respond](Result<void> typed) { respond(null_or_error(typed)); });
}

void native_setup_body(const Services& services, const CommandCall&, Prepared& p, Respond respond) {
  auto written = native::native_setup(p.args[0].get<bool>(), *services->env, services->program_path);
  if (!written) return respond(CommandAnswer::error(written.error()));
  // Success answers just the size of what native_setup returned, not its contents.
  respond(CommandAnswer::value(written.value().size()));
}

void native_answer_body(const Services&, const CommandCall&, Prepared& p, Respond respond) {
  // The second argument is moved out rather than copied, as nothing reads it afterwards.
  native::native_answer(p.state_as<native::Waiting>(), p.args[0].get<std::uint64_t>(), std::move(p.args[1]));
  respond(CommandAnswer::value(nullptr));
}

void save_download_body(const Services& services, const CommandCall& call, Prepared& p, Respond respond) {
  // The whole call is passed on so that its raw body and headers can be reached. The runner from
  // keeping holds the saved-documents object for as long as the work needs it.
  documents::save_download(call, p.state_as<documents::SavedDocuments>(), *services->env, keeping(services, p),
                           std::move(respond));
}

void open_document_body(const Services& services, const CommandCall& call, Prepared&, Respond respond) {
  documents::open_document(call, documents::CopyContext{*services->env, *services->launcher}, services->blocking,
                           std::move(respond));
}

void read_document_body(const Services& services, const CommandCall&, Prepared& p, Respond respond) {
  documents::read_document(p.args[0].get<std::string>(), p.state_as<documents::SavedDocuments>(), *services->env, services->blocking,
                           std::move(respond));
}

void stat_document_body(const Services& services, const CommandCall&, Prepared& p, Respond respond) {
  documents::stat_document(p.args[0].get<std::string>(), p.state_as<documents::SavedDocuments>(), *services->env,
                           services->blocking, std::move(respond));
}

void discard_document_body(const Services& services, const CommandCall&, Prepared& p, Respond respond) {
  documents::discard_document(p.args[0].get<std::string>(), p.state_as<documents::SavedDocuments>(), *services->env, services->blocking,
                              std::move(respond));
}

void plumewick_available_body(const Services& services, const CommandCall&, Prepared&, Respond respond) {
  // The result is already a complete answer, so it is passed on without wrapping.
  respond(documents::plumewick_available(*services->env));
}

// Answers at once; the process that asked ends right after. The handover waits for the next page,
// unless no next page comes (the process is kept, or cannot be replaced).
void replace_web_process_body(const Services& services, const CommandCall&, Prepared& p, Respond respond) {
  *services->handover = std::move(p.args[0]);
  // The handover is stored before the replacement is requested, so a new page cannot look for it
  // too early.
  auto replaced = services->replace_web_process();
  // Both an error and a plain false mean the old page stays, so the slot is emptied. They differ
  // in the answer: false is still a successful value, while an error is answered as one.
  if (!replaced || !replaced.value()) *services->handover = nullptr;
  respond(replaced ? CommandAnswer::value(replaced.value()) : CommandAnswer::error(replaced.error()));
}

void take_handover_body(const Services& services, const CommandCall&, Prepared&, Respond respond) {
  // Reads and empties the slot in one step: if it holds an object, the first take answers that
  // object and a second answers null. Null is also the answer when nothing was handed over.
  respond(CommandAnswer::value(std::exchange(*services->handover, nullptr)));
}

// Each row of the list gets its body here; a row without one fails to compile (-Wswitch).
Body body_for(CommandId id) {
  switch (id) {
    case CommandId::store_get: return store_get_body;
    case CommandId::store_set: return store_set_body;
    case CommandId::store_remove: return store_remove_body;
    case CommandId::clip_copy: return clip_copy_body;
    case CommandId::keystore_get: return keystore_get_body;
    case CommandId::keystore_set: return keystore_set_body;
    case CommandId::keystore_remove: return keystore_remove_body;
    case CommandId::type_into_previous: return type_into_previous_body;
    case CommandId::native_setup: return native_setup_body;
    case CommandId::native_answer: return native_answer_body;
    case CommandId::save_download: return save_download_body;
    case CommandId::open_document: return open_document_body;
    case CommandId::read_document: return read_document_body;
    case CommandId::stat_document: return stat_document_body;
    case CommandId::discard_document: return discard_document_body;
    case CommandId::plumewick_available: return plumewick_available_body;
    case CommandId::replace_web_process: return replace_web_process_body;
    case CommandId::take_handover: return take_handover_body;
  }
  // Met only by an id outside the enum; add_dispatched_commands turns the null into a failure.
  return nullptr;
}

}  // namespace

// Stops at the first failure and returns it. Rows added before that point stay in the table.
Result<void> add_dispatched_commands(shell::CommandTable& table, std::shared_ptr<const DispatchServices> services) {
  for (const CommandSpec& spec : command_specs()) {
    const Body body = body_for(spec.id);
    if (!body) return fail("command " + std::string(spec.name) + " has no body");
    // Points at the row in the list, which must therefore outlive the table's closures; a pointer
    // to a local copy would dangle after this loop turn.
    const CommandSpec* command = &spec;
    // This closure serves every call of the command, so it copies the services pointer into each
    // run instead of moving it.
    auto dispatch = [command, body, services](CommandCall call, Respond respond) {
      // One run belongs to one call. It owns the call and the respond callback, so both survive
      // until a task gets to it, and it is mutable so that respond can be moved out. It must not
      // be run twice.
      auto run = [command, body, services, call = std::move(call), respond = std::move(respond)]() mutable {
        auto prepared = prepare(*command, call, *services->states);
        if (!prepared) return respond(CommandAnswer::error(prepared.error()));
        // The body gets references to the call and the prepared values, which end with this run.
        // Work that goes on later has to copy or move what it needs.
        body(services, call, prepared.value(), std::move(respond));
      };
      // Rows marked task and rows marked blocking_pool both go through spawn_task. The pool is
      // entered by the body itself, so the mark alone does not move slow work there.
      if (command->runs == Runs::main_thread) return run();
      services->spawn_task(std::move(run));
    };
    // The table receives the row's permission together with the closure.
    auto added = table.add(std::string(spec.name), std::string(spec.permission), std::move(dispatch));
    if (!added) return added;
  }
  return {};
}

}  // namespace corvanith::dispatch
