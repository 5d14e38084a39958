#pragma once
// The web engine's optimizing script compiler recompiles hot functions, and again whenever its
// guesses about them fail; under long use of the pages its code and bookkeeping grew the web process
// by tens of MiB and were not given back. The pages are interface code: the interpreter and the
// baseline compiler run them well, and the heavy work (key derivation, file streams) is WebAssembly,
// which has compilers of its own. So the program starts its web processes without that tier.
#include "platform/environment.hpp"

namespace corvanith::shell {

inline constexpr const char* optimizing_tier_variable = "JSC_useDFGJIT";

// True when the optimizing tier should be turned off: the user has not chosen either way.
bool should_turn_off_optimizing_tier(const platform::Environment& environment);

// Applies the choice above to the process environment. Call before any thread or web view exists:
// the web processes inherit the environment and read the variable when they start.
void choose_script_tiers();

}  // namespace corvanith::shell
