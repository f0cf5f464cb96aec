// Depth keys of blended drawing and their comparison, not-a-number keys included.
#include "render/render.h"
#include "surface/frame_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

int compare(double a, double b)
{
    const DepthEntry first{0, a}, second{1, b};
    return compareDepth(&first, &second);
}

// One facet per x value, a triangle standing at that depth (eye x with the identity view).
struct DepthFixture {
    std::vector<float> vertices;
    std::vector<int> facets;
    std::vector<DepthEntry> order;
    FrameRecord frame{};

    explicit DepthFixture(const std::vector<float>& depths)
    {
        for (float x : depths) {
            const int first = int(vertices.size() / 3);
            const float corners[9] = {x, 0, 0, x, 1, 0, x, 0, 1};
            vertices.insert(vertices.end(), corners, corners + 9);
            facets.insert(facets.end(), {first, first + 1, first + 2});
        }
        order.resize(depths.size() + 10);
        frame.vertices = vertices.data();
        frame.facets = facets.data();
        frame.facetCount = int(depths.size());
        frame.vertexCount = int(vertices.size() / 3);
        viewer.depthOrder = order.data();
    }

    // the buffer is this fixture's, so no later test may take it for the cache's own
    ~DepthFixture() { viewer.depthOrder = nullptr; }

    std::vector<int> sortedFacets()
    {
        sortFacetsBackToFront(frame);
        std::vector<int> result;
        for (int i = 0; i < frame.facetCount; ++i) result.push_back(order[i].facet);
        return result;
    }
};

}  // namespace

TEST(CompareDepth, OrdersNumbersAndCallsNotANumberEqual)
{
    struct Case {
        double a, b;
        int expected;
    } cases[] = {
        {1, 2, -1}, {2, 1, 1}, {-0.5, -0.5, 0}, {0.0, -0.0, 0},
        {NOT_A_NUMBER, 1, 0}, {1, NOT_A_NUMBER, 0}, {NOT_A_NUMBER, NOT_A_NUMBER, 0},
        {-INFINITY, INFINITY, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(compare(c.a, c.b), c.expected);
    }
}

TEST(DepthSort, FarthestFacetComesFirst)
{
    resetViewerState();
    DepthFixture fixture({0.5f, -2, 3, 0});
    EXPECT_EQ(fixture.sortedFacets(), (std::vector<int>{1, 3, 0, 2}));
    // the key is three times the centroid's eye depth
    EXPECT_DOUBLE_EQ(fixture.order[0].depth, -6);
    EXPECT_DOUBLE_EQ(fixture.order[3].depth, 9);
}

TEST(DepthSort, KeysFollowTheViewButNotItsTranslation)
{
    resetViewerState();
    // a half turn about the vertical axis: eye x = -model x; the shift changes no key
    const double turned[16] = {-1, 0, 0, 5, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::copy(turned, turned + 16, viewer.viewMatrix);
    DepthFixture fixture({0.5f, -2, 3, 0});
    EXPECT_EQ(fixture.sortedFacets(), (std::vector<int>{2, 0, 3, 1}));
    EXPECT_DOUBLE_EQ(fixture.order[0].depth, -9);
}

TEST(DepthSort, NotANumberKeysKeepEveryFacetOnce)
{
    resetViewerState();
    std::vector<float> depths;
    for (int i = 0; i < 200; ++i)
        depths.push_back(i % 7 == 3 ? std::numeric_limits<float>::quiet_NaN() : float((i * 37) % 101));
    DepthFixture fixture(depths);
    std::vector<int> facets = fixture.sortedFacets();
    std::sort(facets.begin(), facets.end());
    for (int i = 0; i < 200; ++i) EXPECT_EQ(facets[i], i);
    // nothing is written past the frame's facets
    for (size_t i = depths.size(); i < fixture.order.size(); ++i) EXPECT_EQ(fixture.order[i].facet, 0);
}
