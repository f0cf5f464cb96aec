// The flat-shading normal of a facet, zero-area facets and far-out corners included.
#include "render/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FacetNormal, UnitLengthByCornerOrderAndFiniteWithoutAreaOrFiniteCorners)
{
    const float NAN_F = std::numeric_limits<float>::quiet_NaN();
    const float INF_F = std::numeric_limits<float>::infinity();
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
        // finite corners whose cross product overflows floats: a fuzzer's find, once NaN
        {"far out", {0, 0, 0, 1e30f, 0, 0, 0, 1e30f, 0}, {0, 0, 1}},
        {"found by the fuzzer",
         {0, 0, 2.959477444731738e21f, 1.8393446818394586e25f, 7.942822462583781e29f, 7.214459007192985e22f,
          1.401298464324817e-44f, 1, 0},
         {-1, 2.315731832117445e-05f, 0}},
        // a corner that is not a finite number gives no direction
        {"infinite corner", {0, 0, 0, INF_F, 0, 0, 0, 1, 0}, {1, 0, 0}},
        {"corner not a number", {0, 0, 0, 1, 0, 0, NAN_F, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float normal[3] = {NAN_F, NAN_F, NAN_F};
        computeFacetNormal(c.corners, c.corners + 3, c.corners + 6, normal);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(normal[k], c.normal[k], 1e-6) << "axis " << k;
    }
}
