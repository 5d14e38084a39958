#include "shell/engine_features.hpp"

#include <gtest/gtest.h>

#include "shell/gobject_ptr.hpp"

namespace corvanith::shell {
namespace {

TEST(EngineFeatures, OpportunisticCollectionIsOnUntilTurnedOffAndOnlyWhereTurnedOff) {
  auto settings = adopt(webkit_settings_new());
  auto other = adopt(webkit_settings_new());
  auto before = engine_feature_enabled(settings.get(), opportunistic_collection_feature);
  ASSERT_TRUE(before) << before.error();
  // The engine's default: if it ever changes, the switch (and its reason) needs a second look.
  EXPECT_TRUE(before.value());

  auto off = turn_off_engine_feature(settings.get(), opportunistic_collection_feature);
  ASSERT_TRUE(off) << off.error();
  EXPECT_FALSE(engine_feature_enabled(settings.get(), opportunistic_collection_feature).value());
  EXPECT_TRUE(engine_feature_enabled(other.get(), opportunistic_collection_feature).value());
}

TEST(EngineFeatures, AnUnknownFeatureIsAnErrorThatNamesIt) {
  auto settings = adopt(webkit_settings_new());
  auto off = turn_off_engine_feature(settings.get(), "NoSuchEngineFeature");
  ASSERT_FALSE(off);
  EXPECT_NE(off.error().find("\"NoSuchEngineFeature\""), std::string::npos) << off.error();
  EXPECT_FALSE(engine_feature_enabled(settings.get(), "NoSuchEngineFeature"));
  // Nothing else was switched on the way.
  EXPECT_TRUE(engine_feature_enabled(settings.get(), opportunistic_collection_feature).value());
}

}  // namespace
}  // namespace corvanith::shell
