#pragma once
// Switches for the web engine's own features, set on each view's settings before the view exists.
#include <webkit2/webkit2.h>

#include <string_view>

#include "base/result.hpp"

namespace corvanith::shell {

// The engine can start young-generation collections in the short idle moments between frames.
// Under steady use of the pages those moments come often, and the collections started there kept
// the full collection (which the engine starts as its heap grows) from ever running: whatever had
// outlived one young collection, such as each list answer a view kept until the next, stayed for
// good, and the web process grew by megabytes a round until it held gigabytes. Without them the
// engine collects as its allocations call for, old generation included.
inline constexpr std::string_view opportunistic_collection_feature = "OpportunisticSweepingAndGarbageCollection";

// Turns the feature named `identifier` off in `settings`; an error when this engine has no such
// feature (another engine version), and `settings` is left as it was.
Result<void> turn_off_engine_feature(WebKitSettings* settings, std::string_view identifier);

// Whether the feature named `identifier` is on in `settings`; an error when there is no such feature.
Result<bool> engine_feature_enabled(WebKitSettings* settings, std::string_view identifier);

}  // namespace corvanith::shell
