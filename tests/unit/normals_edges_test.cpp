// Post-processing of a loaded frame: edge records sorted into per-colour batches of pairs,
// and area-weighted unit vertex normals.
#include "movie_fixture.h"

#include <cmath>
#include <set>
#include <utility>

namespace {

// A frame record over arrays of the test's own, as a full load leaves it before the two steps.
struct HandFrame {
    std::vector<float> vertices;
    std::vector<float> normals;
    std::vector<int> facets;
    std::vector<int> edges;
};

FrameRecord& attach(HandFrame& frame)
{
    startMovie({"hand.off"});
    FrameRecord& record = frameTable[0];
    record.vertexCount = int(frame.vertices.size() / 3);
    record.facetCount = int(frame.facets.size() / 3);
    record.edgeCount = int(frame.edges.size() / 3);
    frame.normals.assign(frame.vertices.size(), 0.0f);
    record.vertices = frame.vertices.data();
    record.normals = frame.normals.data();
    record.facets = frame.facets.data();
    record.edges = frame.edges.data();
    return record;
}

void expectNormal(const FrameRecord& record, int v, double x, double y, double z)
{
    EXPECT_FLOAT_EQ(record.normals[3 * v], float(x)) << "vertex " << v;
    EXPECT_FLOAT_EQ(record.normals[3 * v + 1], float(y)) << "vertex " << v;
    EXPECT_FLOAT_EQ(record.normals[3 * v + 2], float(z)) << "vertex " << v;
}

const std::vector<float> RIGHT_TRIANGLE = {0, 0, 0, 1, 0, 0, 0, 1, 0};

}  // namespace

TEST(EdgeBatches, EdgesAreGroupedByColourAndCounted)
{
    HandFrame frame{{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {}, {}, {0, 1, 3, 1, 2, 0, 2, 3, 3, 3, 0, 1}};
    FrameRecord& record = attach(frame);
    buildEdgeBatches(0);
    const int expectedCounts[16] = {1, 1, 0, 2};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(record.edgesPerColor[c], expectedCounts[c]) << "colour " << c;
    EXPECT_EQ(frame.edges[0], 1);  // colour 0
    EXPECT_EQ(frame.edges[1], 2);
    EXPECT_EQ(frame.edges[2], 3);  // colour 1
    EXPECT_EQ(frame.edges[3], 0);
    // the two of colour 3 in either order
    const bool inFileOrder = frame.edges[4] == 0;
    EXPECT_EQ(frame.edges[4], inFileOrder ? 0 : 2);
    EXPECT_EQ(frame.edges[5], inFileOrder ? 1 : 3);
    EXPECT_EQ(frame.edges[6], inFileOrder ? 2 : 0);
    EXPECT_EQ(frame.edges[7], inFileOrder ? 3 : 1);
}

// Every input record ends up, as its pair, in the batch of its colour, whatever the order of
// the records: sorted, reversed, one colour, all sixteen scattered.
TEST(EdgeBatches, EveryEdgeLandsInTheBatchOfItsColour)
{
    struct Layout {
        const char* name;
        int (*colourOf)(int k, int count);
    };
    const Layout layouts[] = {
        {"ascending", [](int k, int count) { return 16 * k / count; }},
        {"descending", [](int k, int count) { return 15 - 16 * k / count; }},
        {"one colour", [](int, int) { return 9; }},
        {"scattered", [](int k, int) { return int((k * 2654435761u) >> 7) % 16; }},
        {"two ends", [](int k, int) { return k % 2 == 0 ? 0 : 15; }},
    };
    const int vertexCount = 50;
    for (const Layout& layout : layouts) {
        for (int count : {1, 2, 17, 1000}) {
            HandFrame frame{std::vector<float>(3 * vertexCount, 0.0f), {}, {}, {}};
            std::vector<std::multiset<std::pair<int, int>>> expected(16);
            for (int k = 0; k < count; ++k) {
                const int a = k % vertexCount, b = (7 * k + 3) % vertexCount, colour = layout.colourOf(k, count);
                frame.edges.insert(frame.edges.end(), {a, b, colour});
                expected[size_t(colour)].insert({a, b});
            }
            FrameRecord& record = attach(frame);
            buildEdgeBatches(0);
            int first = 0;
            for (int c = 0; c < 16; ++c) {
                std::multiset<std::pair<int, int>> batch;
                for (int k = first; k < first + record.edgesPerColor[c]; ++k)
                    batch.insert({frame.edges[size_t(2 * k)], frame.edges[size_t(2 * k + 1)]});
                EXPECT_EQ(batch, expected[size_t(c)]) << layout.name << ", " << count << " edges, colour " << c;
                first += record.edgesPerColor[c];
            }
            EXPECT_EQ(first, count) << layout.name;
        }
    }
}

TEST(EdgeBatches, NoEdgesLeaveCountsAndAreaUntouched)
{
    HandFrame frame{RIGHT_TRIANGLE, {}, {}, {7, 7, 7}};
    FrameRecord& record = attach(frame);
    record.edgeCount = 0;
    buildEdgeBatches(0);
    for (int count : record.edgesPerColor) EXPECT_EQ(count, 0);
    EXPECT_EQ(frame.edges, std::vector<int>({7, 7, 7}));
}

TEST(VertexNormals, SingleFacetFollowsTheOrderOfItsCorners)
{
    HandFrame counterClockwise{RIGHT_TRIANGLE, {}, {0, 1, 2}, {}};
    FrameRecord& up = attach(counterClockwise);
    computeVertexNormals(0);
    for (int v = 0; v < 3; ++v) expectNormal(up, v, 0, 0, 1);

    HandFrame clockwise{RIGHT_TRIANGLE, {}, {0, 2, 1}, {}};
    FrameRecord& down = attach(clockwise);
    computeVertexNormals(0);
    for (int v = 0; v < 3; ++v) expectNormal(down, v, 0, 0, -1);
}

TEST(VertexNormals, LargerFacetsWeighMore)
{
    //  vertex 0 is shared by a facet of area 2 facing +z and a facet of area 1 facing +x
    HandFrame frame{{0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 1, 0, 0, 0, 2}, {}, {0, 1, 2, 0, 3, 4}, {}};
    FrameRecord& record = attach(frame);
    computeVertexNormals(0);
    const double root5 = std::sqrt(5.0);
    expectNormal(record, 0, 1 / root5, 0, 2 / root5);
}

TEST(VertexNormals, VertexWithoutDirectionGetsAFiniteUnitNormal)
{
    // vertex 3 is in no facet; facet 1 has no area; vertex 4 is at infinity
    const float infinity = INFINITY;
    HandFrame frame{{0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, infinity, 0, 0}, {}, {0, 1, 2, 0, 0, 1, 0, 1, 4}, {}};
    FrameRecord& record = attach(frame);
    computeVertexNormals(0);
    expectNormal(record, 3, 0, 0, 1);
    for (float component : frame.normals) EXPECT_TRUE(std::isfinite(component));
}
