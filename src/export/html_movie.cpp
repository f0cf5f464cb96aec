// The frames of a page: each array compressed on its own with zlib and written in base64, so
// the player decodes the frame it shows first without touching the others; an array equal to
// one kept before is only referred to.
#include "export/export.h"

#include "core/fatal.h"
#include "core/viewer_state.h"
#include "surface/frame_record.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

static const char BASE64_DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// 16-bit positions: the steps across a frame's box.
constexpr double QUANTIZE_STEPS = 65535;
// Every this many frames the positions stand on their own; between, each frame's are kept as
// their difference from the frame before, so that the player reads back at most this many.
constexpr int KEY_FRAME_SPACING = 8;

// Where each kept array's text starts, by the hash of its text; equal hashes are compared.
static std::unordered_multimap<size_t, int> keptChunks;
static std::vector<std::pair<uint64_t, uint64_t>> chunkText;  // offset and length in data
static std::vector<unsigned char> planes, packed;
// The position bytes of the frame added last, and how many frames since positions stood alone.
static std::vector<unsigned char> lastPositions, positionDifference;
static int framesSinceKey = 0;

static void appendBase64(std::string& text, const unsigned char* bytes, size_t count)
{
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const uint32_t word = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        const char quad[4] = {BASE64_DIGITS[word >> 18], BASE64_DIGITS[(word >> 12) & 63],
                              BASE64_DIGITS[(word >> 6) & 63], BASE64_DIGITS[word & 63]};
        text.append(quad, 4);
    }
    if (i == count) return;
    const uint32_t word = uint32_t(bytes[i]) << 16 | (i + 1 < count ? uint32_t(bytes[i + 1]) << 8 : 0);
    const char quad[4] = {BASE64_DIGITS[word >> 18], BASE64_DIGITS[(word >> 12) & 63],
                          i + 1 < count ? BASE64_DIGITS[(word >> 6) & 63] : '=', '='};
    text.append(quad, 4);
}

// Numbers of `width` bytes stored as `width` planes, every number's first byte, then every
// second byte, and so on: the high bytes of neighbouring numbers repeat, which deflate finds.
static void splitIntoPlanes(const void* data, size_t bytes, int width)
{
    const unsigned char* from = static_cast<const unsigned char*>(data);
    const size_t count = bytes / width;
    planes.resize(bytes);
    for (int plane = 0; plane < width; ++plane) {
        unsigned char* to = planes.data() + plane * count;
        for (size_t i = 0; i < count; ++i) to[i] = from[i * width + plane];
    }
}

// The array's number in the movie: a new one compressed and appended, or the equal one kept.
static int keepChunk(PageMovie& movie, const void* data, size_t bytes, int width)
{
    splitIntoPlanes(data, bytes, width);
    uLongf compressedBytes = compressBound(uLong(bytes));
    packed.resize(compressedBytes);
    if (compress2(packed.data(), &compressedBytes, planes.data(), uLong(bytes), 6) != Z_OK)
        fatalError(EXIT_CODE_EXPORT_WRITE, "meshreel: cannot compress a frame for %s\n", viewer.options.exportPath.c_str());
    const uint64_t offset = movie.data.size();
    appendBase64(movie.data, packed.data(), compressedBytes);
    const std::string_view text(movie.data.data() + offset, movie.data.size() - offset);
    const size_t hash = std::hash<std::string_view>()(text);
    const auto range = keptChunks.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        const auto& kept = chunkText[it->second];
        if (std::string_view(movie.data.data() + kept.first, kept.second) != text) continue;
        movie.data.resize(offset);
        return it->second;
    }
    const int number = movie.chunkCount++;
    keptChunks.emplace(hash, number);
    chunkText.emplace_back(offset, text.size());
    char entry[96];
    std::snprintf(entry, sizeof entry, "%s[%llu,%llu,%llu,%d]", number ? "," : "", (unsigned long long)offset,
                  (unsigned long long)text.size(), (unsigned long long)bytes, width);
    movie.chunksJson += entry;
    return number;
}

void appendJsonNumbers(std::string& json, const double* values, int count, const char* format)
{
    char number[40];
    json += '[';
    for (int i = 0; i < count; ++i) {
        // JSON has no infinity and no NaN; the player reads null as 0
        if (std::isfinite(values[i]))
            std::snprintf(number, sizeof number, format, values[i]);
        else
            std::snprintf(number, sizeof number, "null");
        if (i) json += ',';
        json += number;
    }
    json += ']';
}

// A label's text as a JSON string that cannot end the page's script element: quotes,
// backslashes and '<' escaped, newlines kept, and the bytes no font of the window draws left out.
void appendLabelText(std::string& json, const char* text)
{
    json += '"';
    for (const char* c = text; *c; ++c) {
        const unsigned char byte = (unsigned char)*c;
        if (byte == '\n')
            json += "\\n";
        else if (byte == '"' || byte == '\\')
            json += '\\', json += char(byte);
        else if (byte == '<')
            json += "\\u003c";
        else if (byte >= 32 && byte < 127)
            json += char(byte);
    }
    json += '"';
}

static void appendLabels(std::string& json, const FrameRecord& frame)
{
    json += "\"labels\":[";
    bool first = true;
    for (const TextLabel* label : frame.labels) {
        if (!label) continue;
        char numbers[128];
        std::snprintf(numbers, sizeof numbers, "%s{\"x\":%.17g,\"y\":%.17g,\"size\":%.17g,\"text\":",
                      first ? "" : ",", label->x, label->y, label->size);
        json += numbers;
        appendLabelText(json, label->text);
        json += '}';
        first = false;
    }
    json += ']';
}

// A frame's position bytes as the array to keep: after a key frame, the bits of each XORed
// with those of the frame before when it has as many, for a surface that moves a little, or
// along one axis, leaves mostly zeros; `base` is then that frame's place in the page, else -1.
static int keepPositions(PageMovie& movie, const void* data, size_t bytes, int width, int& base)
{
    const unsigned char* raw = static_cast<const unsigned char*>(data);
    const bool difference = movie.frameCount > 0 && framesSinceKey + 1 < KEY_FRAME_SPACING &&
                            lastPositions.size() == bytes && bytes > 0;
    if (difference) {
        positionDifference.resize(bytes);
        for (size_t i = 0; i < bytes; ++i) positionDifference[i] = raw[i] ^ lastPositions[i];
    }
    base = difference ? movie.frameCount - 1 : -1;
    framesSinceKey = difference ? framesSinceKey + 1 : 0;
    const int chunk = keepChunk(movie, difference ? positionDifference.data() : raw, bytes, width);
    lastPositions.assign(raw, raw + bytes);
    return chunk;
}

// Each axis in 16 bits across the frame's own box, which lies inside the movie's, so a
// position moves by at most half a step: less than the movie's box over 65535.
static int keepQuantizedPositions(PageMovie& movie, const FrameRecord& frame, double box[6], int& base)
{
    const float* v = frame.vertices;
    const int64_t count = int64_t(frame.vertexCount) * 3;
    for (int axis = 0; axis < 3; ++axis) box[axis] = HUGE_VAL, box[axis + 3] = -HUGE_VAL;
    for (int64_t i = 0; i < count; ++i) {
        if (!std::isfinite(v[i])) continue;
        box[i % 3] = std::min(box[i % 3], double(v[i]));
        box[i % 3 + 3] = std::max(box[i % 3 + 3], double(v[i]));
    }
    for (int axis = 0; axis < 3; ++axis)
        if (box[axis] > box[axis + 3]) box[axis] = box[axis + 3] = 0;
    std::vector<uint16_t> steps(count);
    for (int64_t i = 0; i < count; ++i) {
        // a coordinate that is no number has no place in the box: it becomes the box's corner
        if (!std::isfinite(v[i])) continue;
        const double low = box[i % 3], side = box[i % 3 + 3] - low;
        const double step = side > 0 ? std::floor((v[i] - low) / side * QUANTIZE_STEPS + 0.5) : 0;
        steps[i] = uint16_t(step);
        const double back = low + step * (side / QUANTIZE_STEPS);
        movie.largestQuantizeError = std::max(movie.largestQuantizeError, std::fabs(back - v[i]));
        movie.largestBoxSide = std::max(movie.largestBoxSide, side);
    }
    return keepPositions(movie, steps.data(), steps.size() * sizeof(uint16_t), sizeof(uint16_t), base);
}

void addPageFrame(PageMovie& movie, int index, int number, bool quantize)
{
    const FrameRecord& frame = frameTable[index];
    const int64_t facets = frame.facetCount;
    double positionBox[6] = {0, 0, 0, 0, 0, 0};
    int positionsBase = -1;
    const int positions =
        quantize ? keepQuantizedPositions(movie, frame, positionBox, positionsBase)
                 : keepPositions(movie, frame.vertices, size_t(frame.vertexCount) * 3 * sizeof(float), sizeof(float),
                                 positionsBase);
    const int corners = keepChunk(movie, frame.facets, size_t(facets) * 3 * sizeof(int), sizeof(int));
    std::vector<unsigned char> rgba(size_t(facets) * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = (unsigned char)std::lround(std::min(1.0f, std::max(0.0f, frame.facetColors[i])) * 255);
    const int colours = keepChunk(movie, rgba.data(), rgba.size(), 4);
    const int edges = keepChunk(movie, frame.edges, size_t(frame.edgeCount) * 2 * sizeof(int), sizeof(int));
    // a point field's places, which the player looks up in its map's texture as the window does
    const int places = frame.vertexPlaces
                           ? keepChunk(movie, frame.vertexPlaces, size_t(frame.vertexCount) * sizeof(float), sizeof(float))
                           : -1;
    if (frame.vertexPlaces) movie.placeMaps |= 1u << frame.placeMap;

    std::string& json = movie.framesJson;
    char head[320];
    std::snprintf(head, sizeof head,
                  "%s{\"number\":%d,\"vertexCount\":%d,\"facetCount\":%d,\"edgeCount\":%d,\"positions\":%d,"
                  "\"positionsBase\":%d,"
                  "\"facets\":%d,\"colours\":%d,\"edges\":%d,\"opacity\":%d,\"translucentColour\":%d,",
                  json.empty() ? "" : ",", number, frame.vertexCount, frame.facetCount, frame.edgeCount,
                  positions, positionsBase, corners, colours, edges, frame.hasOpacity ? 1 : 0, frame.hasTranslucentColor ? 1 : 0);
    json += head;
    if (places >= 0) {
        std::snprintf(head, sizeof head, "\"places\":%d,\"placeMap\":%d,", places, frame.placeMap);
        json += head;
    }
    json += "\"edgesPerColor\":";
    double perColour[PALETTE_SIZE];
    for (int c = 0; c < PALETTE_SIZE; ++c) perColour[c] = frame.edgesPerColor[c];
    appendJsonNumbers(json, perColour, PALETTE_SIZE, "%.0f");
    // the box of every frame loaded so far, which the window draws and refits to
    const double box[6] = {viewer.scene.bboxMin[0], viewer.scene.bboxMin[1], viewer.scene.bboxMin[2],
                           viewer.scene.bboxMax[0], viewer.scene.bboxMax[1], viewer.scene.bboxMax[2]};
    json += ",\"box\":";
    appendJsonNumbers(json, box, 6, "%.9g");
    if (quantize) {
        json += ",\"positionBox\":";
        appendJsonNumbers(json, positionBox, 6, "%.17g");
    }
    json += ',';
    appendLabels(json, frame);
    json += '}';
    ++movie.frameCount;
}

void forgetKeptArrays()
{
    keptChunks = {};
    chunkText = {};
    planes = {};
    packed = {};
    lastPositions = {};
    positionDifference = {};
    framesSinceKey = 0;
}
