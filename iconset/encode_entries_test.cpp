/*
 * Checks that encodeEntries gives the same files whether or not some pictures were started ahead
 * with encodeAhead, and that one image under two consecutive entries gives identical bytes.
 */
#include "iconset/encode_entries.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

TEST(EncodeEntries, PicturesStartedAheadGiveTheSameFiles) {
  const auto picture = [](int edge) {
    return testing_support::makePicture(
        edge, edge, [](int x, int y, int, int) { return uint32_t(x * 2654435761u ^ y * 40503u); });
  };
  std::vector<iconset::RenderedEntry> entries = {{16, 1, picture(16)}, {32, 2, picture(32)}};
  // Copying entry 1's image gives two neighbours that share pixels and size, so they make one
  // picture.
  entries.push_back({32, 1, entries[1].image});
  entries.push_back({640, 2, picture(640)});
  const auto plain = iconset::encodeEntries(entries);
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->size(), 4u);
  EXPECT_EQ((*plain)[1], (*plain)[2]) << "one picture under two names";
  EXPECT_EQ((*plain)[1], *platform::encodePng(entries[1].image, 32, 32));

  // Some started ahead, as a run starts each while it draws the next.
  entries[3].png = iconset::encodeAhead(entries[3]);
  entries[1].png = iconset::encodeAhead(entries[1]);
  // Both names hold the one pending encoding, as the shared picture has only one.
  entries[2].png = entries[1].png;
  EXPECT_EQ(iconset::encodeEntries(entries), plain);
}

}  // namespace
