// The whole-process benchmark's helper (bench/whole_process.sh builds and runs it): writes its
// height-field movies in each program's format, times a launched program to its first
// pixels from outside over Xlib, and times a meshreel movie's playing from its title.
#include "window_watch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

const double PI = 3.14159265358979323846;
const double AMPLITUDE = 0.15;
// palette numbers from trough to crest, and the same colours as red, green and blue
const int BAND_COLOURS[5] = {1, 3, 2, 14, 4};
const float BAND_RGB[5][3] = {{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
const int EDGE_COLOUR = 5;
// a pixel this close to a colour in every channel counts as that colour
const int COLOUR_TOLERANCE = 6;

// ---- the movies ----

struct Movie {
    std::string format;  // off-text, off-binary, gv-text, gv-binary, ply-text, ply-binary
    int cells;           // grid cells a side, two triangles each
    int frames;
    bool side;           // height in z, which the program's start view looks across
    bool facetEdges;     // one edge record per facet, else the border's edges
};

struct Frame {
    std::vector<float> xyz;
    std::vector<int> corners;  // three per facet
    std::vector<int> bands;    // one per facet
    std::vector<int> edges;    // two per edge
};

double heightAt(double u, double v, double phase)
{
    return AMPLITUDE * std::sin(PI * (3 * u + v) - phase) * std::cos(PI * 2 * v);
}

int bandOf(double height)
{
    const int b = int((height / AMPLITUDE + 1) * 2.5);
    return b < 0 ? 0 : b > 4 ? 4 : b;
}

void addVertices(const Movie& movie, double phase, Frame& frame)
{
    const int n = movie.cells;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float u = float(-1 + 2.0 * i / n), v = float(-1 + 2.0 * j / n);
            const float h = float(heightAt(u, v, phase));
            const float side[3] = {u, v, h}, faceOn[3] = {h, u, v};
            frame.xyz.insert(frame.xyz.end(), movie.side ? side : faceOn, (movie.side ? side : faceOn) + 3);
        }
}

// Two triangles a cell, wound to face +z for the side movies and the start view for the others.
void addFacets(const Movie& movie, double phase, Frame& frame)
{
    const int n = movie.cells;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            const int order[6] = {a, b, c, b, d, c};
            frame.corners.insert(frame.corners.end(), order, order + 6);
            const int band = bandOf(heightAt(-1 + (2.0 * i + 1) / n, -1 + (2.0 * j + 1) / n, phase));
            frame.bands.push_back(band), frame.bands.push_back(band);
        }
}

// The first side of every facet, or the square's border.
void addEdges(const Movie& movie, Frame& frame)
{
    const int n = movie.cells;
    if (movie.facetEdges) {
        for (size_t f = 0; f < frame.bands.size(); ++f)
            frame.edges.push_back(frame.corners[3 * f]), frame.edges.push_back(frame.corners[3 * f + 1]);
        return;
    }
    const auto at = [n](int i, int j) { return j * (n + 1) + i; };
    for (int s = 0; s < n; ++s) {
        const int ends[8] = {at(s, 0), at(s + 1, 0), at(n, s), at(n, s + 1),
                             at(n - s, n), at(n - s - 1, n), at(0, n - s), at(0, n - s - 1)};
        frame.edges.insert(frame.edges.end(), ends, ends + 8);
    }
}

Frame makeFrame(const Movie& movie, int index)
{
    const double phase = 2 * PI * index / movie.frames;
    Frame frame;
    addVertices(movie, phase, frame);
    addFacets(movie, phase, frame);
    addEdges(movie, frame);
    return frame;
}

// Text through one large buffer.
class TextOut {
public:
    explicit TextOut(FILE* file) : file(file) {}
    ~TextOut() { flush(); }
    TextOut& operator<<(const char* s) { return append(s, std::strlen(s)); }
    TextOut& operator<<(int64_t value) { return convert([&](char* b, char* e) { return std::to_chars(b, e, value); }); }
    TextOut& operator<<(float value)
    {
        return convert([&](char* b, char* e) { return std::to_chars(b, e, value, std::chars_format::fixed, 6); });
    }

private:
    template <typename Convert>
    TextOut& convert(Convert convert)
    {
        char digits[64];
        return append(digits, size_t(convert(digits, digits + sizeof digits).ptr - digits));
    }
    TextOut& append(const char* s, size_t n)
    {
        if (used + n > buffer.size()) flush();
        std::memcpy(buffer.data() + used, s, n);
        used += n;
        return *this;
    }
    void flush()
    {
        std::fwrite(buffer.data(), 1, used, file);
        used = 0;
    }
    FILE* file;
    std::vector<char> buffer = std::vector<char>(1 << 20);
    size_t used = 0;
};

// meshreel's text OFF; Geomview's is the same without the edge records, which it does not read.
void writeTextOff(FILE* file, const Frame& frame, bool withEdges)
{
    TextOut out(file);
    const int64_t facets = int64_t(frame.bands.size()), edges = int64_t(frame.edges.size() / 2);
    out << "OFF\n" << int64_t(frame.xyz.size() / 3) << " " << facets << " " << edges << "\n";
    for (size_t v = 0; v < frame.xyz.size(); v += 3)
        out << frame.xyz[v] << " " << frame.xyz[v + 1] << " " << frame.xyz[v + 2] << "\n";
    for (int64_t f = 0; f < facets; ++f)
        out << "3 " << int64_t(frame.corners[3 * f]) << " " << int64_t(frame.corners[3 * f + 1]) << " "
            << int64_t(frame.corners[3 * f + 2]) << " " << int64_t(BAND_COLOURS[frame.bands[f]]) << "\n";
    for (int64_t e = 0; withEdges && e < edges; ++e)
        out << "2 " << int64_t(frame.edges[2 * e]) << " " << int64_t(frame.edges[2 * e + 1]) << " "
            << int64_t(EDGE_COLOUR) << "\n";
}

// 32-bit words, little-endian as written or byte-reversed.
class WordOut {
public:
    WordOut(FILE* file, bool bigEndian) : file(file), bigEndian(bigEndian) {}
    ~WordOut() { std::fwrite(words.data(), 4, words.size(), file); }
    template <typename T>
    WordOut& operator<<(T value)
    {
        static_assert(sizeof(T) == 4);
        uint32_t word;
        std::memcpy(&word, &value, 4);
        words.push_back(bigEndian ? __builtin_bswap32(word) : word);
        return *this;
    }

private:
    FILE* file;
    bool bigEndian;
    std::vector<uint32_t> words;
};

void writeVertexWords(WordOut& out, const Frame& frame)
{
    for (float coordinate : frame.xyz) out << coordinate;
}

// meshreel's binary OFF: "n i j k c" a facet, "n a b c" an edge.
void writeBinaryOff(FILE* file, const Frame& frame)
{
    std::fputs("OFF BINARY\n", file);
    WordOut out(file, false);
    out << int(frame.xyz.size() / 3) << int(frame.bands.size()) << int(frame.edges.size() / 2);
    writeVertexWords(out, frame);
    for (size_t f = 0; f < frame.bands.size(); ++f)
        out << 3 << frame.corners[3 * f] << frame.corners[3 * f + 1] << frame.corners[3 * f + 2]
            << BAND_COLOURS[frame.bands[f]];
    for (size_t e = 0; e < frame.edges.size(); e += 2) out << 2 << frame.edges[e] << frame.edges[e + 1] << EDGE_COLOUR;
}

// Geomview's binary OFF: big-endian, each facet's colour as a count of floats and the floats.
void writeGeomviewBinary(FILE* file, const Frame& frame)
{
    std::fputs("OFF BINARY\n", file);
    WordOut out(file, true);
    out << int(frame.xyz.size() / 3) << int(frame.bands.size()) << int(frame.edges.size() / 2);
    writeVertexWords(out, frame);
    for (size_t f = 0; f < frame.bands.size(); ++f) {
        const float* rgb = BAND_RGB[frame.bands[f]];
        out << 3 << frame.corners[3 * f] << frame.corners[3 * f + 1] << frame.corners[3 * f + 2] << 3 << rgb[0]
            << rgb[1] << rgb[2];
    }
}

// The same triangles as PLY, for f3d, which reads no OFF.
void writePly(FILE* file, const Frame& frame, bool binary)
{
    std::fprintf(file,
                 "ply\nformat %s 1.0\nelement vertex %zu\nproperty float x\nproperty float y\nproperty float z\n"
                 "element face %zu\nproperty list uchar int vertex_indices\nend_header\n",
                 binary ? "binary_little_endian" : "ascii", frame.xyz.size() / 3, frame.bands.size());
    if (!binary) {
        TextOut out(file);
        for (size_t v = 0; v < frame.xyz.size(); v += 3)
            out << frame.xyz[v] << " " << frame.xyz[v + 1] << " " << frame.xyz[v + 2] << "\n";
        for (size_t c = 0; c < frame.corners.size(); c += 3)
            out << "3 " << int64_t(frame.corners[c]) << " " << int64_t(frame.corners[c + 1]) << " "
                << int64_t(frame.corners[c + 2]) << "\n";
        return;
    }
    std::fwrite(frame.xyz.data(), 4, frame.xyz.size(), file);
    std::vector<char> faces;
    for (size_t c = 0; c < frame.corners.size(); c += 3) {
        faces.push_back(3);
        const char* bytes = reinterpret_cast<const char*>(&frame.corners[c]);
        faces.insert(faces.end(), bytes, bytes + 12);
    }
    std::fwrite(faces.data(), 1, faces.size(), file);
}

void writeFrame(FILE* file, const Movie& movie, const Frame& frame)
{
    if (movie.format == "off-text") return writeTextOff(file, frame, true);
    if (movie.format == "gv-text") return writeTextOff(file, frame, false);
    if (movie.format == "off-binary") return writeBinaryOff(file, frame);
    if (movie.format == "gv-binary") return writeGeomviewBinary(file, frame);
    if (movie.format == "ply-text" || movie.format == "ply-binary") return writePly(file, frame, movie.format == "ply-binary");
    throw std::runtime_error("unknown format " + movie.format);
}

// movie FORMAT DIRECTORY TRIANGLES FRAMES side|faceon facet|border
int writeMovie(char** args)
{
    const double triangles = std::atof(args[2]);
    const Movie movie = {args[0], int(std::lround(std::sqrt(triangles / 2))), std::atoi(args[3]),
                         std::strcmp(args[4], "side") == 0, std::strcmp(args[5], "facet") == 0};
    const char* suffix = movie.format.compare(0, 3, "ply") == 0 ? "ply" : "off";
    // numbers of the same width keep the frames in order: at least three digits
    const int digits = std::max(3, int(std::to_string(movie.frames - 1).size()));
    for (int index = 0; index < movie.frames; ++index) {
        std::string number = std::to_string(index);
        number.insert(0, size_t(digits) - number.size(), '0');
        const std::string path = std::string(args[1]) + "/frame_" + number + "." + suffix;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) throw std::runtime_error("cannot write " + path);
        writeFrame(file, movie, makeFrame(movie, index));
        std::fclose(file);
    }
    return 0;
}

// ---- first pixels ----

double realSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool nameHas(Display* display, Window window, const char* text)
{
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name) return false;
    const bool has = std::strstr(name, text) != nullptr;
    XFree(name);
    return has;
}

// The first mapped window of some size under `parent` whose name holds `text`; 0 when none.
Window findWindow(Display* display, Window parent, const char* text)
{
    Window root, up, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            attributes.width >= 64 && nameHas(display, children[i], text))
            found = children[i];
        else
            found = findWindow(display, children[i], text);
    }
    if (children) XFree(children);
    return found;
}

bool isNear(const int rgb[3], unsigned long colour)
{
    const int channels[3] = {int(colour >> 16 & 255), int(colour >> 8 & 255), int(colour & 255)};
    for (int c = 0; c < 3; ++c)
        if (std::abs(rgb[c] - channels[c]) > COLOUR_TOLERANCE) return false;
    return true;
}

// Black, or one of the window's own colours before it shows anything: "rrggbb,rrggbb".
bool isEmpty(const int rgb[3], const char* emptyColours)
{
    if (isNear(rgb, 0)) return true;
    for (const char* at = emptyColours; *at; ++at) {
        char* end;
        if (isNear(rgb, std::strtoul(at, &end, 16))) return true;
        if (!*(at = end)) break;
    }
    return false;
}

// The whole window as a PPM picture, from the 24-bit visual of the private display.
void writeScreenshot(Display* display, Window window, const char* path)
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    FILE* file = std::fopen(path, "wb");
    if (!file) return;
    std::fprintf(file, "P6\n%d %d\n255\n", attributes.width, attributes.height);
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    for (int y = 0; image && y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const unsigned char rgb[3] = {(unsigned char)((pixel & image->red_mask) >> 16),
                                          (unsigned char)((pixel & image->green_mask) >> 8),
                                          (unsigned char)(pixel & image->blue_mask)};
            std::fwrite(rgb, 1, 3, file);
        }
    if (image) XDestroyImage(image);
    std::fclose(file);
}

bool isAlive(pid_t pid)
{
    return kill(pid, 0) == 0;
}

// first-pixels PID START NAME EMPTY SHOT TIMEOUT: polls the centre of the window named NAME
// until it is neither black nor one of the EMPTY colours (rrggbb, comma-separated), then
// prints the seconds since START (the Unix time the program was launched at) and the window,
// and writes the window to SHOT.
int timeFirstPixels(char** args)
{
    const pid_t pid = pid_t(std::atoi(args[0]));
    const double started = std::atof(args[1]);
    const double deadline = started + std::atof(args[5]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) throw std::runtime_error("cannot open the display");
    Window window = 0;
    std::unique_ptr<WindowWatch> watch;
    while (realSeconds() < deadline && isAlive(pid)) {
        if (!window && (window = findWindow(display, DefaultRootWindow(display), args[2])))
            watch = std::make_unique<WindowWatch>(std::to_string(window));
        XWindowAttributes attributes;
        int rgb[3];
        if (window && XGetWindowAttributes(display, window, &attributes) &&
            watch->readPixel(attributes.width / 2, attributes.height / 2, rgb) && !isEmpty(rgb, args[3])) {
            std::printf("%.4f %lu\n", realSeconds() - started, window);
            writeScreenshot(display, window, args[4]);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return 1;
}

// ---- playing ----

void pressKeys(const std::string& window, const std::string& keys)
{
    const std::string command =
        "xdotool windowfocus --sync " + window + " && xdotool key --delay 20 " + keys + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("xdotool failed");
}

// play WINDOW FRAMES SECONDS: halves the delay to 1 ms and plays forward; with SECONDS 0 the
// first pass is timed (every frame read), otherwise further passes until they have taken
// SECONDS (every frame resident). Prints frames per second, 0 when the movie stopped short.
int timePlaying(char** args)
{
    const std::string window = args[0];
    const int frames = std::atoi(args[1]);
    const double wanted = std::atof(args[2]);
    WindowWatch watch(window);
    pressKeys(window, "m m m m m F");
    double shown = 0, seconds = 0;
    bool played = addPass(watch.watchTitleUntil(frames, 600), frames, shown, seconds);
    if (wanted > 0) shown = seconds = 0;
    while (played && wanted > 0 && seconds < wanted) {
        pressKeys(window, "F");
        played = addPass(watch.watchTitleUntil(frames, 600), frames, shown, seconds);
    }
    std::printf("%.3f\n", played && seconds > 0 ? shown / seconds : 0.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const int given = argc - 2;
    try {
        if (mode == "movie" && given == 6) return writeMovie(argv + 2);
        if (mode == "first-pixels" && given == 6) return timeFirstPixels(argv + 2);
        if (mode == "play" && given == 3) return timePlaying(argv + 2);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "whole_process_probe: %s\n", error.what());
        return 2;
    }
    std::fprintf(stderr,
                 "usage: whole_process_probe movie FORMAT DIRECTORY TRIANGLES FRAMES side|faceon facet|border\n"
                 "       whole_process_probe first-pixels PID START NAME EMPTY SHOT TIMEOUT\n"
                 "       whole_process_probe play WINDOW FRAMES SECONDS\n");
    return 2;
}
