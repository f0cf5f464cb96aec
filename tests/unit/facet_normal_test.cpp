// The flat-shading normal of a facet, zero-area facets included.
#include "render/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FacetNormal, UnitLengthByCornerOrderAndFiniteWithoutArea)
{
    const float NAN_F = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float corners[9];
        float normal[3];
    } cases[] = {
        // the viewer's square of the picture tests: facing +x
        {"facing the viewer", {0, -1, -1, 0, 1, -1, 0, 1, 1}, {1, 0, 0}},
        {"corners reversed", {0, 1, 1, 0, 1, -1, 0, -1, -1}, {-1, 0, 0}},
        {"long and thin", {0, 0, 0, 1000, 0, 0, 0, 0.001f, 0}, {0, 0, 1}},
        // no area: the cross product is zero and 0/0 would be NaN
        {"one point", {2, 2, 2, 2, 2, 2, 2, 2, 2}, {1, 0, 0}},
        {"on one line", {0, 0, 0, 1, 1, 1, 2, 2, 2}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float normal[3] = {NAN_F, NAN_F, NAN_F};
        computeFacetNormal(c.corners, c.corners + 3, c.corners + 6, normal);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(normal[k], c.normal[k], 1e-6) << "axis " << k;
    }
}
