#pragma once
// Options for the web engine's script engine, given to the web processes through the environment
// (they inherit it, including the new one at each lock, and read it when they start). Both keep the
// web process from growing under long use of the pages; a user who sets one either way keeps theirs.
#include <string_view>
#include <vector>

#include "platform/environment.hpp"

namespace corvanith::shell {

struct ScriptEngineOption {
  std::string_view variable;
  std::string_view value;
};

inline constexpr ScriptEngineOption script_engine_options[] = {
    // The optimizing compiler recompiles hot functions, and again whenever its guesses about them
    // fail; its code and bookkeeping grew the web process by tens of MiB and were not given back.
    // The pages are interface code: the interpreter and the baseline compiler run them well, and
    // the heavy work (key derivation, file streams) is WebAssembly, which has compilers of its own.
    {"JSC_useDFGJIT", "false"},
    // The generational collector collects young objects often and the old generation only when its
    // own timers or heap limits call for it. Under steady use the young collections came first every
    // time, and the old generation (every list answer a view had kept until the next) went
    // uncollected for minutes: the web process grew to gigabytes before a full collection. With
    // every collection a full one, the heap stays near what the pages hold.
    {"JSC_useGenerationalGC", "false"},
};

// The options above that the environment does not set already, which the program sets.
std::vector<ScriptEngineOption> options_to_set(const platform::Environment& environment);

// Sets those options in the process environment. Call before any thread or web view exists.
void choose_script_engine_options();

}  // namespace corvanith::shell
