// Writes the example movie: a travelling wave over a tilted square, one text OFF file a frame.
// Usage: make_wave_movie DIRECTORY
#include <cmath>
#include <cstdio>
#include <string>

static const int FRAME_COUNT = 36;
static const int GRID = 20;  // vertices along each side
static const double PI = 3.14159265358979323846;
static const double TILT = 30 * PI / 180;  // the square leans back, so the wave is seen from above

// Palette colours from trough to crest: blue, cyan, green, yellow, red.
static const int BAND_COLOURS[5] = {1, 3, 2, 14, 4};
static const double AMPLITUDE = 0.22;
static const int EDGE_COUNT = 5 * (GRID - 1);  // four sides and the middle row

static double heightAt(double u, double v, int frame)
{
    return AMPLITUDE * std::sin(PI * (1.5 * u + 0.5 * v) - 2 * PI * frame / FRAME_COUNT);
}

static int vertexIndex(int i, int j)
{
    return j * GRID + i;
}

static double gridCoordinate(int i)
{
    return -1 + 2.0 * i / (GRID - 1);
}

static void writeVertices(FILE* file, int frame)
{
    for (int j = 0; j < GRID; ++j)
        for (int i = 0; i < GRID; ++i) {
            const double u = gridCoordinate(i), v = gridCoordinate(j), h = heightAt(u, v, frame);
            // u runs to the right, v towards the viewer and down, h along the square's normal
            std::fprintf(file, "%.4f %.4f %.4f\n", v * std::cos(TILT) + h * std::sin(TILT), u,
                         -v * std::sin(TILT) + h * std::cos(TILT));
        }
}

static void writeFacet(FILE* file, int a, int b, int c, double height)
{
    int band = int((height / AMPLITUDE + 1) * 2.5);
    band = band < 0 ? 0 : band > 4 ? 4 : band;
    // the crests are the most see-through
    std::fprintf(file, "3 %d %d %d %d %.2f\n", a, b, c, BAND_COLOURS[band], band == 4 ? 0.55 : 0.9);
}

static void writeFacets(FILE* file, int frame)
{
    for (int j = 0; j + 1 < GRID; ++j)
        for (int i = 0; i + 1 < GRID; ++i) {
            const double h = heightAt(gridCoordinate(i) + 1.0 / GRID, gridCoordinate(j) + 1.0 / GRID,
                                      frame);
            // corners in the order that makes the normal face the viewer
            writeFacet(file, vertexIndex(i, j), vertexIndex(i, j + 1), vertexIndex(i + 1, j), h);
            writeFacet(file, vertexIndex(i + 1, j), vertexIndex(i, j + 1), vertexIndex(i + 1, j + 1), h);
        }
}

// The border in black and the middle row in magenta.
static void writeEdges(FILE* file)
{
    const int last = GRID - 1, middle = GRID / 2;
    for (int k = 0; k < last; ++k) {
        std::fprintf(file, "2 %d %d 0\n", vertexIndex(k, 0), vertexIndex(k + 1, 0));
        std::fprintf(file, "2 %d %d 0\n", vertexIndex(k, last), vertexIndex(k + 1, last));
        std::fprintf(file, "2 %d %d 0\n", vertexIndex(0, k), vertexIndex(0, k + 1));
        std::fprintf(file, "2 %d %d 0\n", vertexIndex(last, k), vertexIndex(last, k + 1));
        std::fprintf(file, "2 %d %d 5\n", vertexIndex(k, middle), vertexIndex(k + 1, middle));
    }
}

static bool writeFrame(const std::string& directory, int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "/wave_%02d.off", frame);
    FILE* file = std::fopen((directory + name).c_str(), "w");
    if (!file) return false;
    // only the first frame's header chooses the play mode
    std::fprintf(file, "OFF OPACITY%s TEXT 0.03 0.87 0.05 \"travelling wave\"\n",
                 frame == 0 ? " LOOP" : "");
    std::fprintf(file, "%d %d %d\n", GRID * GRID, 2 * (GRID - 1) * (GRID - 1), EDGE_COUNT);
    writeVertices(file, frame);
    writeFacets(file, frame);
    writeEdges(file);
    return std::fclose(file) == 0;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make_wave_movie DIRECTORY\n");
        return 1;
    }
    for (int frame = 0; frame < FRAME_COUNT; ++frame)
        if (!writeFrame(argv[1], frame)) {
            std::perror(argv[1]);
            return 1;
        }
    return 0;
}
