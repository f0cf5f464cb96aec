// Depth keys of blended drawing and their comparison, not-a-number keys included.
#include "render/render.h"
#include "surface/frame_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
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
    std::vector<DepthEntry> scratch;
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
        scratch.resize(depths.size() + 10);
        frame.vertices = vertices.data();
        frame.facets = facets.data();
        frame.facetCount = int(depths.size());
        frame.vertexCount = int(vertices.size() / 3);
        drawingBuffers.depthOrder = order.data();
        drawingBuffers.depthScratch = scratch.data();
    }

    // the buffers are this fixture's, so no later test may take them for the cache's own
    ~DepthFixture()
    {
        drawingBuffers.depthOrder = nullptr;
        drawingBuffers.depthScratch = nullptr;
    }

    std::vector<int> sortedFacets()
    {
        sortFacetsBackToFront(frame);
        std::vector<int> result;
        for (int i = 0; i < frame.facetCount; ++i) result.push_back(order[i].facet);
        return result;
    }
};

// Keys that make a sort's choices show: ties, not-a-number keys that tie with everything, both
// zeros and both infinities.
const double FEW_KEYS[] = {1, 2, -1.5, 0.0, -0.0, INFINITY, -INFINITY, NOT_A_NUMBER, -NOT_A_NUMBER};

double fewKeys(int64_t, int64_t, std::mt19937_64& random) { return FEW_KEYS[random() % 9]; }
double randomKey(int64_t, int64_t, std::mt19937_64& random) { return double(int64_t(random() >> 11) - (1LL << 52)) / 4096; }
double randomOrNotANumber(int64_t i, int64_t n, std::mt19937_64& random)
{
    return random() % 8 == 0 ? NOT_A_NUMBER : randomKey(i, n, random);
}
// every bit pattern: subnormals, infinities, not-a-number keys of any sign and payload
double randomBits(int64_t, int64_t, std::mt19937_64& random)
{
    const uint64_t bits = random();
    double key;
    std::memcpy(&key, &bits, sizeof key);
    return key;
}
double ascending(int64_t i, int64_t, std::mt19937_64&) { return double(i); }
double descending(int64_t i, int64_t n, std::mt19937_64&) { return double(n - i); }
double ascendingWithNotANumber(int64_t i, int64_t, std::mt19937_64&) { return i % 5 == 2 ? NOT_A_NUMBER : double(i); }
// runs of 16 going up and down by halves, so each value comes twice in a row
double runsWithTies(int64_t i, int64_t, std::mt19937_64&)
{
    const double step = double(i % 16 / 2);
    return (i / 16) % 2 == 0 ? step : -step;
}
double allEqual(int64_t, int64_t, std::mt19937_64&) { return 0.5; }
double allNotANumber(int64_t, int64_t, std::mt19937_64&) { return NOT_A_NUMBER; }

struct KeyPattern {
    const char* name;
    double (*key)(int64_t i, int64_t count, std::mt19937_64& random);
};

const KeyPattern KEY_PATTERNS[] = {
    {"few keys", fewKeys},
    {"random", randomKey},
    {"random, one in eight not a number", randomOrNotANumber},
    {"random bits", randomBits},
    {"ascending", ascending},
    {"descending", descending},
    {"ascending, one in five not a number", ascendingWithNotANumber},
    {"runs up and down with ties", runsWithTies},
    {"all equal", allEqual},
    {"all not a number", allNotANumber},
};

const int64_t SORT_SIZES[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100, 101,
                              1000, 1023, 1024, 1025, 4095, 4096, 4097, (1 << 20) + 7};

uint64_t keyBits(double key)
{
    uint64_t bits;
    std::memcpy(&bits, &key, sizeof bits);
    return bits;
}

// Sorts copies of the entries with the C library's qsort and with sortDepthEntries; both must
// hold the same facets with the same key bits at every place, and the entry past the end is
// left alone.
void expectSameOrderAsQsort(const std::vector<DepthEntry>& entries)
{
    const int64_t count = int64_t(entries.size());
    std::vector<DepthEntry> expected = entries, actual = entries, scratch(entries.size() + 1);
    const DepthEntry beyond{-1, 7.25};
    expected.push_back(beyond);
    actual.push_back(beyond);
    std::qsort(expected.data(), size_t(count), sizeof(DepthEntry), compareDepth);
    sortDepthEntries(actual.data(), scratch.data(), count);
    for (int64_t i = 0; i <= count; ++i) {
        ASSERT_EQ(actual[i].facet, expected[i].facet) << "at entry " << i;
        ASSERT_EQ(keyBits(actual[i].depth), keyBits(expected[i].depth)) << "at entry " << i;
    }
}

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
    std::copy(turned, turned + 16, viewer.view.viewMatrix);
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

TEST(DepthSort, SameOrderAsQsortForEveryKeyPattern)
{
    std::mt19937_64 random(20261222);
    for (const KeyPattern& pattern : KEY_PATTERNS)
        for (int64_t count : SORT_SIZES) {
            SCOPED_TRACE(testing::Message() << pattern.name << ", " << count << " entries");
            std::vector<DepthEntry> entries(static_cast<size_t>(count));
            for (int64_t i = 0; i < count; ++i) entries[i] = DepthEntry{int(i), pattern.key(i, count, random)};
            expectSameOrderAsQsort(entries);
        }
}
