/*
 * Looks up a web engine feature by its identifier and switches it off or reads its state in a
 * view's settings. Both public functions fetch the engine's feature list, search it and return an
 * error before touching the settings if the name is missing.
 */
#include "shell/engine_features.hpp"

#include <memory>
#include <string>

namespace corvanith::shell {

namespace {

struct FeatureListUnref {
  void operator()(WebKitFeatureList* list) const { webkit_feature_list_unref(list); }
};

using FeatureList = std::unique_ptr<WebKitFeatureList, FeatureListUnref>;

// The feature named `identifier` in `features` (which owns it), or null.
WebKitFeature* find_feature(const FeatureList& features, std::string_view identifier) {
  const gsize count = webkit_feature_list_get_length(features.get());
  for (gsize i = 0; i < count; ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
    const char* name = webkit_feature_get_identifier(feature);
    // A null name is skipped, as comparing a string_view with a null pointer is undefined.
    if (name && identifier == name) return feature;
  }
  return nullptr;
}

Error no_such_feature(std::string_view identifier) {
  return fail("this web engine has no feature \"" + std::string(identifier) + "\"");
}

}  // namespace

Result<void> turn_off_engine_feature(WebKitSettings* settings, std::string_view identifier) {
  // Held until the function returns: the feature found below belongs to this list and would dangle
  // without it.
  const FeatureList features(webkit_settings_get_all_features());
  WebKitFeature* feature = find_feature(features, identifier);
  if (!feature) return no_such_feature(identifier);
  webkit_settings_set_feature_enabled(settings, feature, FALSE);
  return {};
}

Result<bool> engine_feature_enabled(WebKitSettings* settings, std::string_view identifier) {
  const FeatureList features(webkit_settings_get_all_features());
  WebKitFeature* feature = find_feature(features, identifier);
  if (!feature) return no_such_feature(identifier);
  // gboolean is an int, so the comparison makes it a real bool.
  return webkit_settings_get_feature_enabled(settings, feature) != FALSE;
}

}  // namespace corvanith::shell
