/*
 * Turns a table of callbacks into the program's managed state, creating the shared objects and
 * running the steps that depend on them. An empty callback skips its step, except app_data_dir,
 * which is called unchecked. Errors of the middle steps go to report and are then dropped, while
 * those of the first and last steps return to the caller.
 */
#include "app/setup_app.hpp"

#include <string>

#include "store/store_commands.hpp"

namespace corvanith {

namespace {

void report(const SetupSteps& steps, std::string_view line, const std::string& error) {
  if (steps.write_stderr) steps.write_stderr(std::string(line) + error + "\n");
}

}  // namespace

bool stored_native_host_flag(store::Store& store) {
  auto answer = store_get(store, {"nativeHost"});
  if (!answer || !answer.value().is_object()) return false;
  const auto found = answer.value().find("nativeHost");
  // A missing key, the string "true" and the number 1 all give false; get<bool> would throw on a
  // value that is not a boolean, so the type is tested first.
  return found != answer.value().end() && found->is_boolean() && found->get<bool>();
}

Result<ManagedState> setup_app(const SetupSteps& steps) {
  auto folder = steps.app_data_dir();
  if (!folder) return fail(folder.error());

  ManagedState state;
  state.store = std::make_shared<store::Store>(folder.value() / store::state_file_name,
                                               steps.keyring ? steps.keyring() : nullptr);
  const bool native_host = stored_native_host_flag(*state.store);
  state.clip = std::make_shared<clip::ClipState>();
  state.previous = std::make_shared<clip::Previous>();
  state.saved = std::make_shared<documents::SavedDocuments>();

  if (native_host && steps.write_manifests) {
    if (auto written = steps.write_manifests(); !written) report(steps, manifests_failed_line, written.error());
  }

  state.waiting = std::make_shared<native::Waiting>();
  // The server step shares ownership of the same Waiting object that the returned state holds, so
  // it must exist before this call.
  if (steps.start_socket_server) {
    if (auto started = steps.start_socket_server(state.waiting); !started) report(steps, socket_failed_line, started.error());
  }

  if (steps.register_shortcut) {
    if (auto registered = steps.register_shortcut(); !registered) report(steps, shortcut_failed_line, registered.error());
  }

  if (steps.build_tray) {
    if (auto built = steps.build_tray(); !built) return fail(built.error());
  }
  return state;
}

}  // namespace corvanith
