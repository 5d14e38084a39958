#pragma once
// Switches for the web engine's own features, set on each view's settings before the view exists.
#include <webkit2/webkit2.h>

#include <string_view>

#include "base/result.hpp"

namespace corvanith::shell {

// The engine can also start collections in the short idle moments between frames. Under steady use
// of the pages those moments come often, and the young-generation collections started there came
// before the ones the heap's own limits start, which are the ones that take in the old generation.
// Without them the engine collects as its allocations call for (the collector itself is chosen in
// script_engine_options.hpp).
inline constexpr std::string_view opportunistic_collection_feature = "OpportunisticSweepingAndGarbageCollection";

// Turns the feature named `identifier` off in `settings`; an error when this engine has no such
// feature (another engine version), and `settings` is left as it was.
Result<void> turn_off_engine_feature(WebKitSettings* settings, std::string_view identifier);

// Whether the feature named `identifier` is on in `settings`; an error when there is no such feature.
Result<bool> engine_feature_enabled(WebKitSettings* settings, std::string_view identifier);

}  // namespace corvanith::shell
