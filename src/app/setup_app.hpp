#pragma once
// The setup hook: run once on the main thread when the event loop starts, after the two windows
// exist and before any page call is delivered. In this order: the per-user application-data
// folder; `Store` on "state.json" there and its "nativeHost" read; `Store`, `ClipState`,
// `Previous` and `SavedDocuments`; the browser manifests when "nativeHost" is true; `Waiting`; the
// bridge's socket server; the quick-search shortcut; the tray. The manifests, the socket server
// and the shortcut are optional: a failure prints one standard-error line and start-up goes on.
// A folder that cannot be resolved or a tray that cannot be built fails the hook (status 101).
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "browser_bridge/waiting.hpp"
#include "clip/clip_state.hpp"
#include "clip/previous.hpp"
#include "documents/saved_documents.hpp"
#include "store/store.hpp"

namespace corvanith {

// The managed state objects: one of each for the life of the process.
struct ManagedState {
  std::shared_ptr<store::Store> store;
  std::shared_ptr<clip::ClipState> clip;
  std::shared_ptr<clip::Previous> previous;
  std::shared_ptr<documents::SavedDocuments> saved;
  std::shared_ptr<native::Waiting> waiting;
};

// The standard-error lines, each followed by the error's text and a line break.
inline constexpr std::string_view manifests_failed_line = "corvanith: could not write the browser manifests: ";
inline constexpr std::string_view socket_failed_line = "corvanith: the browser extension cannot reach this app: ";
inline constexpr std::string_view shortcut_failed_line = "corvanith: the quick-search shortcut is taken: ";

// What the hook calls, in its order; the program passes the real ones, tests their own.
struct SetupSteps {
  std::function<Result<std::filesystem::path>()> app_data_dir;
  std::function<std::shared_ptr<platform::SecretService>()> keyring;
  std::function<Result<std::vector<std::filesystem::path>>()> write_manifests;  // native_setup, on
  std::function<Result<void>(std::shared_ptr<native::Waiting>)> start_socket_server;
  std::function<Result<void>()> register_shortcut;
  std::function<Result<void>()> build_tray;
  std::function<void(std::string_view line)> write_stderr;
};

// Whether state.json says "nativeHost": true (the JSON value true only); any failure reads as off.
bool stored_native_host_flag(store::Store& store);

Result<ManagedState> setup_app(const SetupSteps& steps);

}  // namespace corvanith
