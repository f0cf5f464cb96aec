// Surface files: the per-frame record and frame table, the slot layout, the header options
// line, the text and binary OFF readers, and the normals and edge batches of a loaded frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int MAX_LABELS = 10;
constexpr int LABEL_TEXT_CHARS = 200;
constexpr int LINE_BUFFER_BYTES = 2000;  // a line is at most 1999 characters; a longer one splits

// Bytes of a frame's slot per vertex (position and normal), facet (indices and RGBA) and edge.
constexpr int64_t SLOT_BYTES_PER_VERTEX = 24;
constexpr int64_t SLOT_BYTES_PER_FACET = 28;
constexpr int64_t SLOT_BYTES_PER_EDGE = 12;
// and with VERTEX_PLACES, per vertex its place on the colour map
constexpr int64_t SLOT_BYTES_PER_PLACE = 4;

struct TextLabel {
    double x;     // window fractions, from the left
    double y;     // from the top of the control strip upwards
    double size;  // text height as a fraction of the window height
    char text[LABEL_TEXT_CHARS + 1];
};

struct FrameRecord {
    bool loaded;      // while the geometry is resident in its slot
    bool swapBytes;   // binary file with every 32-bit word byte-reversed; survives reloads
    bool hasOpacity;  // header names OPACITY: facets carry their own alpha
    bool hasTrueColor;         // header names TRUECOLOR: a facet's colour is 0xRRGGBBAA, not a number
    bool hasTranslucentColor;  // set by a full load: TRUECOLOR, no OPACITY, a facet's alpha below 1
    // header names VERTEX_PLACES MAP (binary frames only): after the edges, each vertex's place
    // on colour map `placeMap` of a point field, 0 to 1, NaN where the value is undefined
    bool hasPlaces;
    int placeMap;
    bool roomForPlaces;  // set by the prescan: the window may colour the frame by a point field
    int vertexCount;
    int facetCount;
    float* vertices;     // start of the slot: V (x, y, z)
    float* normals;      // V unit normals
    int* facets;         // F (i, j, k)
    float* facetColors;  // F (r, g, b, a)
    int edgeCount;
    int edgesPerColor[16];
    int* edges;          // E (a, b, colour) as read; then E pairs (a, b) grouped by colour
    float* vertexPlaces;  // V places with hasPlaces, after the edges; null otherwise
    int lastUse;         // use stamp of the last request
    int64_t fileLength;  // bytes of a binary file; 0 for a text file
    TextLabel* labels[MAX_LABELS];
};

extern FrameRecord* frameTable;

// ---- frame_table.cpp ----
// frameCount zeroed records, created once at start-up.
void allocateFrameTable(int frameCount);
// Frees every record's labels and the table itself.
void freeFrameTable();
// Bytes a frame's slot needs: 24V + 28F + 12E, in 64 bits.
int64_t frameNeedBytes(int64_t vertexCount, int64_t facetCount, int64_t edgeCount);
// The same for a record, with 4V more where it has places or room for them.
int64_t recordNeedBytes(const FrameRecord& record);
// Frees a record's labels and clears its label pointers.
void releaseLabels(FrameRecord& record);

// ---- frame_files.cpp ----
// The prescan and the full load of frame i, binary or text as the command line says.
void prescanFrame(int frameIndex);
void loadFrame(int frameIndex);
// The extension, as ".ply", of a file of another program's format that meshreel-import
// converts, in any case; null for any other name.
const char* findImportableExtension(const char* path);

// ---- frame_probe.cpp ----
// What a click on a resident frame names.
struct FrameProbe {
    int facet = -1;   // the facet nearest the point: for a point on the surface, the one under it
    int vertex = -1;  // that facet's corner nearest the point
    std::string field;        // the field the frame is coloured by; empty for none
    bool valueFound = false;  // the file still reads as the frame was made of it
    double value = 0;         // the field's at the vertex, or for a cell field the facet's; NaN for none
};
// The facet nearest `point` (x, y, z), passing over those with a corner that is not a number;
// -1 when none is left.
int findNearestFacet(const FrameRecord& frame, const double* point);
// The facet's corner nearest `point`.
int findNearestCorner(const FrameRecord& frame, int facet, const double* point);
// The facet and vertex a point on the frame's surface names, and the value there of the field
// its frame is coloured by; false when the frame has no facet to name.
bool probeFrame(int frameIndex, const double* point, FrameProbe& probe);

// ---- foreign_frames.cpp ----
// Other programs' files (PLY, OBJ, STL, VTK and their collections) are frames too: the
// readers make each a binary OFF frame as it is read. False in a build without the readers,
// which names such files with the meshreel-import command that converts them.
bool readsForeignFrames();
bool isForeignFrameName(const char* path);
// A .pvd collection or .series file series, which names such files.
bool isCollectionName(const char* path);
// A folder's entry that is such a file (not a collection, which would list its files again).
bool isForeignDirectoryEntry(const char* name);
// A frame list that names such files: in natural order (f2 before f10), each .pvd or .series
// collection replaced by its files in time order, whose "t = TIME" go to `timeLabels`.
void orderForeignFrameList(std::vector<std::string>& names, std::vector<std::string>& timeLabels);
// As soon as the frame list is known, and again before the prescan (which it then leaves
// alone): the field options checked, and threads started that measure the field's range over
// the whole movie (without --range) and make the frames ahead. finishForeignFrames stops them,
// for the next movie.
void startForeignFrames();
void finishForeignFrames();
// The window's choices of colouring for such frames, each on the main thread with nothing
// read ahead (the cache's recolorFrames runs them): the next of frame 0's arrays (a vector by
// its length), after the last the files' own colours; the next colour map; the logarithmic
// scale on or off. A new field or scale gets the movie's range; the legend follows. False
// when nothing changed: no such frames, or no field to map.
bool chooseNextField();
bool chooseNextColorMap();
bool toggleLogScale();

// The value at a probed vertex or facet of the field such frames are coloured by, read from
// the frame's file again (the last probed frame's values are kept, so further clicks on it
// read nothing); nothing for a frame of an OFF file or without a field.
void probeFrameField(int frameIndex, FrameProbe& probe);

// ---- header_line.cpp ----
// Applies the keywords of a file's first line to the record and the viewer state.
void parseHeaderLine(const char* line, int frameIndex);
// The part of it that only sets the record's flags, which the readers go by.
void readFrameFlags(const char* line, FrameRecord& record);
// The header items live in viewer.scene, which only surface writes; the folders above change
// them through these. A saved view stands in for a header's VIEW, which the parser then leaves
// alone; forgetting it lets the next fit ignore the VIEW; a plane no CLIP item gave passes
// through x = `centreX`.
void takeSavedView(const double* matrix);
void forgetHeaderView();
void placeUnsetHeaderClip(double centreX);
// The legend of a LEGEND item, as frame 0's line gives it; none for null.
void setMovieLegend(const char* item);

// ---- text_off.cpp ----
void prescanTextOff(const char* path, int frameIndex);
void loadTextOff(const char* path, int frameIndex);

// ---- binary_off.cpp ----
void prescanBinaryOff(const char* path, int frameIndex);
void loadBinaryOff(const char* path, int frameIndex);
void reverseWordBytes(void* word);

// ---- binary_sections.cpp ----
// The buffer the binary loads read through, for files of up to maxFileLength bytes.
void allocateBinaryBuffer(int64_t maxFileLength);
void freeBinaryBuffer();

// ---- load_journal.cpp ----
// A full load made on a worker thread into a slot of its own: what it does to shared state is
// kept, in order, and done on the main thread by replayLoadJournal when the frame is shown.
struct LoadJournal;
LoadJournal* createLoadJournal();
void freeLoadJournal(LoadJournal* journal);
// Loads frame i into `slot`, which must be all zero, on the calling thread; touches nothing
// shared but what it only reads (the file list, the sizes, the palette). `verticesRead`, when
// not null, is called once the vertices are in, before the facets: a test hook the cache
// hands down, so that a test meets the load there.
void loadFrameIntoJournal(int frameIndex, float* slot, bool swapBytes, LoadJournal& journal,
                          void (*verticesRead)());
// False when the journal cannot stand for a load now: the file changed since, or the load did
// more than a journal keeps.
bool journalStillHolds(int frameIndex, const LoadJournal& journal);
// On the main thread, with frameTable[i] cleared as for a load and its vertices at the
// journal's slot: the header line, the messages and the box in their order, then the fatal
// error if the load met one, else the arrays and counts.
void replayLoadJournal(int frameIndex, const LoadJournal& journal);

// ---- normals_edges.cpp ----
void buildEdgeBatches(int frameIndex);
// A unit normal for every vertex: the sum of the cross products of the facets around it,
// added to what the slot holds in facet order, then scaled to length one; the vertices are
// shared out over the worker pool in ranges.
void computeVertexNormals(int frameIndex);
