// Frames of other programs' files (PLY, OBJ, STL, legacy and XML VTK and their collections):
// the readers make each a binary OFF frame in memory as it is prescanned or loaded, and the
// binary reader reads that as it reads a file, so the cache, the read-ahead, the budget and
// the checks of a frame are the same for them. The field they are coloured by lives here.
#include "surface/foreign_frames.h"

#include "core/color_maps.h"
#include "core/fatal.h"
#include "core/viewer_state.h"
#include "platform/platform.h"
#include "readers/readers.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <cstdio>
#include <mutex>
#include <new>
#include <exception>

namespace {

// The colouring the frames are made with: the command line's, then what the window chooses.
// Changed on the main thread only while nothing reads it: no frame read ahead, the preparing
// threads stopped; their range is read by others only once they have made a frame.
struct FieldChoice {
    FieldColoring coloring;
    bool rangeFromCommandLine = false;
    bool chosenInWindow = false;  // a field the window chose may be missing from some files
};
FieldChoice fieldChoice;

// The first such frame's arrays, which the window offers: noted as that frame is made (on
// whichever thread makes it), or read when the window asks before.
struct ListedFields {
    std::mutex lock;
    bool listed = false;
    std::vector<std::string> names;
};
ListedFields listedFields;
bool preparingStarted = false;  // for the frame list of this movie
// The first frame of another format, whose arrays the window offers; -1 for none. Found once
// per movie, before any thread that reads it starts, as each frame made asks for it.
int firstForeignFrame = -1;

int findFirstForeignFrame()
{
    for (int i = 0; i < viewer.options.frameCount; ++i)
        if (isForeignSurfaceName(viewer.options.fileNames[i])) return i;
    return -1;
}

void noteFieldNames(const std::vector<std::string>& names)
{
    std::lock_guard<std::mutex> guard(listedFields.lock);
    if (listedFields.listed) return;
    listedFields.names = names;
    listedFields.listed = true;
}

void forgetFieldNames()
{
    std::lock_guard<std::mutex> guard(listedFields.lock);
    listedFields.listed = false;
    listedFields.names.clear();
}

const std::string& timeLabelOf(int frameIndex)
{
    static const std::string none;
    const std::vector<std::string>& labels = viewer.options.timeLabels;
    return size_t(frameIndex) < labels.size() ? labels[size_t(frameIndex)] : none;
}

}  // namespace

bool makeForeignImage(int frameIndex, std::vector<unsigned char>& image, std::string& reason)
{
    const std::string& path = viewer.options.fileNames[frameIndex];
    try {
        ImportedMesh mesh;
        readFrameMesh(path, fieldChoice.coloring, timeLabelOf(frameIndex), mesh, fieldChoice.chosenInWindow);
        image = encodeFrameImage(mesh, false);
        if (frameIndex == firstForeignFrame) noteFieldNames(mesh.field.names);
        return true;
    } catch (const InputRefused& refused) {
        reason = refused.message;
    } catch (const std::bad_alloc&) {
        reason = path + ": too large for the memory";
    } catch (const std::exception& failure) {
        reason = path + ": " + failure.what();
    }
    return false;
}

namespace {

// The command line's --range, checked as meshreel-import checks it.
void takeRangeOption()
{
    FieldColoring& coloring = fieldChoice.coloring;
    const std::string& range = viewer.options.colorRange;
    if (range.empty()) return;
    const std::string wrong = parseFieldRange(range, coloring);
    if (!wrong.empty()) fatalError(EXIT_CODE_BAD_OPTION, "meshreel: --range '%s': give %s\n", range.c_str(), wrong.c_str());
    if (coloring.logScale && !(coloring.low > 0))
        fatalError(EXIT_CODE_BAD_OPTION, "meshreel: --range '%s': with --log, LOW must be above 0\n", range.c_str());
    fieldChoice.rangeFromCommandLine = true;
}

std::vector<std::string> foreignFrameNames()
{
    std::vector<std::string> names;
    for (const std::string& name : viewer.options.fileNames)
        if (isForeignSurfaceName(name)) names.push_back(name);
    return names;
}

}  // namespace

void measureMovieRange()
{
    FieldColoring& coloring = fieldChoice.coloring;
    if (coloring.field.empty() || (fieldChoice.rangeFromCommandLine && !fieldChoice.chosenInWindow)) return;
    // a field no file has a value of gets the range 0 to 1, its every facet grey
    if (!measureFieldRange(foreignFrameNames(), coloring, countUsableProcessors(), nullptr)) {
        coloring.low = 0;
        coloring.high = 1;
    }
}

namespace {

// The first such frame's arrays, read from its file unless noted as it was made.
std::vector<std::string> listFields()
{
    {
        std::lock_guard<std::mutex> guard(listedFields.lock);
        if (listedFields.listed) return listedFields.names;
    }
    const int frame = firstForeignFrame;
    std::vector<std::string> names;
    try {
        if (frame >= 0) names = listFieldNames(viewer.options.fileNames[frame]);
    } catch (const InputRefused&) {
    } catch (const std::exception&) {  // a file that no longer reads offers no fields
    }
    noteFieldNames(names);
    return names;
}

// The field's values on the frame last probed, a vertex's or a triangle's, so that clicks on one
// frame read its file once.
struct ProbedValues {
    int frame = -1;
    FileStamp stamp = {};
    std::string field;
    bool onPoints = false;
    std::vector<float> values;
};
ProbedValues probedValues;

// The frame's mesh read again as its frame was made; false when the file no longer reads.
bool readProbedValues(int frameIndex, const FileStamp& stamp)
{
    ProbedValues& probed = probedValues;
    probed = ProbedValues();
    try {
        ImportedMesh mesh;
        readFrameMesh(viewer.options.fileNames[frameIndex], fieldChoice.coloring, "", mesh, fieldChoice.chosenInWindow);
        probed.onPoints = mesh.field.onPoints;
        probed.values = mesh.field.onPoints ? std::move(mesh.field.pointValues) : findTriangleFieldValues(mesh);
    } catch (const InputRefused&) {
        return false;
    } catch (const std::exception&) {  // a file too large for the memory now
        return false;
    }
    probed.frame = frameIndex;
    probed.stamp = stamp;
    probed.field = fieldChoice.coloring.field;
    return true;
}

// The shown frame's file read with the field asked for, while the other frames' range is
// measured on threads of their own; the range of them all then goes to the colouring. False
// when the frame's file did not read, whose range is then the others' alone.
bool measureRangeReadingFrame(int frame, ImportedMesh& mesh)
{
    FieldColoring& coloring = fieldChoice.coloring;
    std::vector<std::string> others;
    for (int i = 0; i < viewer.options.frameCount; ++i)
        if (i != frame && isForeignSurfaceName(viewer.options.fileNames[i])) others.push_back(viewer.options.fileNames[i]);
    FieldColoring othersColoring = coloring;
    bool othersHaveValues = false;
    std::thread measuring([&] {
        othersHaveValues = measureFieldRange(others, othersColoring, countUsableProcessors(), nullptr);
    });
    bool read = false;
    try {
        mesh.field.wanted = coloring.field;
        readSurfaceFile(viewer.options.fileNames[frame], mesh);
        read = true;
    } catch (const InputRefused&) {
    } catch (const std::exception&) {  // the load tells these
    }
    measuring.join();
    double low = othersHaveValues ? othersColoring.low : INFINITY, high = othersHaveValues ? othersColoring.high : -INFINITY;
    bool undefinedFound = !others.empty() && othersColoring.undefinedFound;
    const bool frameHasValues = read && widenFieldRange(mesh, coloring.logScale, low, high, undefinedFound);
    // a field no file has a value of gets the range 0 to 1, its every facet grey
    coloring.low = frameHasValues || othersHaveValues ? low : 0;
    coloring.high = frameHasValues || othersHaveValues ? high : 1;
    coloring.undefinedFound = undefinedFound || !(frameHasValues || othersHaveValues);
    return read;
}

// The shown frame made from the mesh its range was measured with, kept for its load.
void keepShownFrame(int frame, ImportedMesh& mesh)
{
    FileStamp stamp = {};
    std::vector<unsigned char> image;
    try {
        if (stampPath(viewer.options.fileNames[frame].c_str(), stamp)) {
            finishFrameMesh(viewer.options.fileNames[frame], fieldChoice.coloring, timeLabelOf(frame), mesh, true);
            image = encodeFrameImage(mesh, false);
        }
    } catch (const InputRefused&) {
    } catch (const std::exception&) {  // the load makes it again, and tells why it cannot
    }
    keepMadeImage(frame, stamp, image);
}

// After a change: the movie's range where that changed too, the legend, and the frames made
// again ahead from the one shown on. A new range reads the shown frame's file once, for its
// range and its frame.
void takeNewColoring(bool newRange)
{
    fieldChoice.chosenInWindow = true;
    if (newRange) fieldChoice.rangeFromCommandLine = false;
    const int shown = std::min(std::max(viewer.movie.currentFrame, 0), viewer.options.frameCount - 1);
    ImportedMesh mesh;
    const bool shownRead = newRange && !fieldChoice.coloring.field.empty() &&
                           isForeignSurfaceName(viewer.options.fileNames[shown]) && measureRangeReadingFrame(shown, mesh);
    if (newRange && !shownRead) measureMovieRange();
    const FieldColoring& coloring = fieldChoice.coloring;
    setMovieLegend(coloring.field.empty() ? nullptr : makeLegendItem(coloring).c_str());
    startPreparingImages(shown, false, false, shownRead ? shown : -1);
    if (shownRead) keepShownFrame(shown, mesh);
}

}  // namespace

bool chooseNextField()
{
    const std::vector<std::string> names = listFields();
    if (names.empty()) return false;
    stopPreparingImages();  // the threads read the colouring
    std::string& field = fieldChoice.coloring.field;
    const auto at = std::find(names.begin(), names.end(), field);
    field = field.empty() ? names.front() : at == names.end() || at + 1 == names.end() ? std::string() : *(at + 1);
    takeNewColoring(true);
    return true;
}

// A change of how the chosen field is mapped; nothing without a field.
static bool changeMapping(void (*change)(FieldColoring&), bool newRange)
{
    if (fieldChoice.coloring.field.empty()) return false;
    stopPreparingImages();  // the threads read the colouring
    change(fieldChoice.coloring);
    takeNewColoring(newRange);
    return true;
}

bool chooseNextColorMap()
{
    return changeMapping([](FieldColoring& coloring) {
        coloring.colorMap = colorMaps[(findColorMap(coloring.colorMap.c_str()) + 1) % COLOR_MAP_COUNT].name;
    }, false);
}

bool toggleLogScale()
{
    return changeMapping([](FieldColoring& coloring) { coloring.logScale = !coloring.logScale; }, true);
}

bool readsForeignFrames()
{
    return true;
}

bool isForeignFrameName(const char* path)
{
    return isForeignSurfaceName(path);
}

void orderForeignFrameList(std::vector<std::string>& names, std::vector<std::string>& timeLabels)
{
    std::stable_sort(names.begin(), names.end(), isNaturallyBefore);
    try {
        names = expandCollections(names, timeLabels);
    } catch (const InputRefused& refused) {
        fatalError(EXIT_CODE_BAD_INPUT, "\nmeshreel error: %s\n\n", refused.message.c_str());
    }
}

bool isCollectionName(const char* path)
{
    return isNamedOnlyFileName(path) && !isForeignSurfaceName(path);
}

bool isForeignDirectoryEntry(const char* name)
{
    return isPieceFileName(name) && isForeignSurfaceName(name);
}

void startForeignFrames()
{
    if (preparingStarted) return;
    FieldColoring& coloring = fieldChoice.coloring;
    fieldChoice = FieldChoice();
    coloring.field = viewer.options.colorBy;
    coloring.colorMap = viewer.options.colorMap;
    coloring.logScale = viewer.options.logScale;
    if (findColorMap(coloring.colorMap.c_str()) < 0)
        fatalError(EXIT_CODE_BAD_OPTION, "meshreel: --colormap '%s': give viridis, cividis, inferno, coolwarm or grey\n",
                   coloring.colorMap.c_str());
    takeRangeOption();
    probedValues = ProbedValues();
    forgetFieldNames();
    preparingStarted = true;
    firstForeignFrame = findFirstForeignFrame();
    if (firstForeignFrame >= 0) startPreparingImages(0, true, true);
}

void finishForeignFrames()
{
    stopPreparingImages();
    preparingStarted = false;
}

void probeFrameField(int frameIndex, FrameProbe& probe)
{
    if (fieldChoice.coloring.field.empty() || !isForeignFrameName(viewer.options.fileNames[frameIndex].c_str())) return;
    probe.field = fieldChoice.coloring.field;
    FileStamp stamp = {};
    if (!stampPath(viewer.options.fileNames[frameIndex].c_str(), stamp)) return;
    const ProbedValues& probed = probedValues;
    const bool kept = probed.frame == frameIndex && probed.stamp == stamp && probed.field == probe.field;
    waitUntilPrepared(frameIndex);  // the field's range is measured by then
    if (!kept && !readProbedValues(frameIndex, stamp)) return;
    // a file written again since its frame was made may no longer match it
    const FrameRecord& frame = frameTable[frameIndex];
    const size_t at = size_t(probed.onPoints ? probe.vertex : probe.facet);
    if (probed.values.size() != size_t(probed.onPoints ? frame.vertexCount : frame.facetCount)) return;
    probe.valueFound = true;
    probe.value = probed.values[at];
}

SurfaceFile openForeignFrame(int frameIndex, bool prescan)
{
    const char* path = viewer.options.fileNames[frameIndex].c_str();
    FileStamp stamp = {};
    const bool stamped = stampPath(path, stamp);
    std::vector<unsigned char> image;
    int64_t length = 0;
    // waits for the threads to have made the frame, and so for the colouring to hold still
    if (!takePreparedImage(frameIndex, stamped ? &stamp : nullptr, prescan, image, length)) {
        std::string reason;
        if (!makeForeignImage(frameIndex, image, reason))
            fatalError(EXIT_CODE_BAD_INPUT, "\nmeshreel error: %s\n\n", reason.c_str());
        length = int64_t(image.size());
    }
    SurfaceFile file(openMemoryFile(image.data(), int64_t(image.size()), length));
    if (!file) fatalError(EXIT_CODE_BAD_INPUT, "\nmeshreel error: %s: no memory for the frame made of it\n\n", path);
    // an image made here for the prescan is kept for the first load
    if (prescan && stamped && int64_t(image.size()) == length) keepPrescannedImage(frameIndex, stamp, image);
    return file;
}
