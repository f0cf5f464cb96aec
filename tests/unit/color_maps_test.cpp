// The colour maps against their authors' published tables: each map's colour at its ends, its
// middle and one more place.
#include "published_colors.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorMaps, SampleThePublishedColours)
{
    for (const PublishedColor& published : PUBLISHED_COLORS) {
        SCOPED_TRACE(std::string(colorMaps[published.map].name) + " at " + std::to_string(published.position));
        float rgb[3];
        sampleColorMap(published.map, published.position, rgb);
        // the tables keep six decimals, as matplotlib's do
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[c], published.rgb[c], 1e-6) << c;
    }
}

TEST(ColorMaps, GreyRunsFromBlackToWhite)
{
    for (double position : {0.0, 0.3, 1.0}) {
        float rgb[3];
        sampleColorMap(COLOR_MAP_GREY, position, rgb);
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(rgb[c], float(position)) << position;
    }
}

}  // namespace
