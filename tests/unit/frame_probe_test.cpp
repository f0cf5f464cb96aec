// The facet a probed point lies on and the corner it names, over small frames made in code.
#include "surface/frame_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A frame record over the given arrays, as a slot holds them.
struct ProbeFixture {
    std::vector<float> vertices;
    std::vector<int> facets;
    FrameRecord frame = {};

    ProbeFixture(std::vector<float> v, std::vector<int> f) : vertices(std::move(v)), facets(std::move(f))
    {
        frame.vertexCount = int(vertices.size() / 3);
        frame.facetCount = int(facets.size() / 3);
        frame.vertices = vertices.data();
        frame.facets = facets.data();
    }
};

struct NearestCase {
    const char* name;
    double point[3];
    int facet;
    int vertex;
};

}  // namespace

TEST(FrameProbe, NamesTheFacetUnderThePointAndItsNearestCorner)
{
    // the unit square in z = 0 cut along its diagonal into facets 0 (0 1 2) and 1 (0 2 3),
    // with facet 2 (4 5 6) 0.01 below the first;
    // facet 3 is long and thin, (7 8 9), from x = 2 to 12 with its apex at (7, 1)
    //
    //   3 ---- 2
    //   |    / |
    //   |  /   |
    //   0 ---- 1
    const ProbeFixture fixture({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                                0, 0, -0.01f, 1, 0, -0.01f, 1, 1, -0.01f,
                                2, 0, 0, 12, 0, 0, 7, 1, 0},
                               {0, 1, 2, 0, 2, 3, 4, 5, 6, 7, 8, 9});
    const NearestCase cases[] = {
        {"inside the lower right facet", {0.8, 0.3, 0}, 0, 1},
        {"inside the upper left facet", {0.2, 0.7, 0}, 1, 3},
        {"on the top facet, not the one just below it", {0.9, 0.1, 0}, 0, 1},
        {"on the one below, from under it", {0.9, 0.1, -0.011}, 2, 5},
        {"beside the square's edge, as a pixel at its rim reads", {1.002, 0.6, 0}, 0, 2},
        // (7, 0.1) is 5 from corners 7 and 8, 0.9 from the apex
        {"the corner of the facet under the point", {7, 0.1, 0}, 3, 9},
    };
    for (const NearestCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int facet = findNearestFacet(fixture.frame, c.point);
        EXPECT_EQ(facet, c.facet);
        if (facet >= 0) {
            EXPECT_EQ(findNearestCorner(fixture.frame, facet, c.point), c.vertex);
        }
    }
}

TEST(FrameProbe, PassesOverFacetsWithACornerThatIsNoNumber)
{
    const float nan = std::nanf("");
    const double point[3] = {0.1, 0.1, 0};
    // facet 0 would hold the point but for its corner 2
    const ProbeFixture fixture({0, 0, 0, 1, 0, 0, nan, 1, 0, 5, 5, 0, 6, 5, 0, 5, 6, 0}, {0, 1, 2, 3, 4, 5});
    EXPECT_EQ(findNearestFacet(fixture.frame, point), 1);
    const ProbeFixture onlyBroken({0, 0, 0, 1, 0, 0, nan, 1, 0}, {0, 1, 2});
    EXPECT_EQ(findNearestFacet(onlyBroken.frame, point), -1);
}
