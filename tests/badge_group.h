#pragma once
// Shared by the tests of the Icon Composer writer: what the group holding the badge must be.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace testing_support {

// A flat group named as ours, holding one layer without glass and without a position that
// shows `image`.
inline void expectFlatBadgeGroup(const nlohmann::ordered_json& group,
                                 const std::string& image = "badgewright-badge.png") {
  EXPECT_EQ(group["name"], "badgewright badge");
  EXPECT_EQ(group["shadow"]["kind"], "none");
  EXPECT_EQ(group["specular"], false);
  EXPECT_EQ(group["translucency"]["enabled"], false);
  ASSERT_EQ(group["layers"].size(), 1u);
  EXPECT_EQ(group["layers"][0]["glass"], false);
  EXPECT_EQ(group["layers"][0]["image-name"], image);
  EXPECT_FALSE(group["layers"][0].contains("position"));
}

}  // namespace testing_support
