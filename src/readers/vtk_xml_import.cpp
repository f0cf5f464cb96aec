// XML VTK files (.vtp, .vtu): the document parsed by pugixml, the data of each DataArray as
// text, base64 or raw appended bytes, compressed in blocks (zlib, LZ4 or LZMA) or not, its
// header words of 32 or 64 bits in the file's byte order. Only the arrays a frame needs are
// decoded.
#include "readers/vtk_format.h"

#include <libdeflate.h>
#include <lz4.h>
#include <lzma.h>
#include <pugixml.hpp>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

// A compressor of VTK's blocks: `decodeBlock` fills `out` with exactly `size` bytes from
// exactly `packedSize` packed ones, or says the block is broken.
struct BlockCodec {
    const char* compressor;  // the VTKFile's compressor attribute
    const char* name;        // in messages
    int64_t mostGrowth;      // how many times larger than its packed bytes a block can be
    bool (*decodeBlock)(const unsigned char* packed, int64_t packedSize, unsigned char* out, int64_t size);
};

// How a file's binary data is laid out, and where its appended data lies.
struct XmlLayout {
    const char* path;
    bool bigEndian;
    int headerSize;                  // bytes of a header word: 4 (UInt32) or 8 (UInt64)
    const BlockCodec* codec;         // null when the data is not compressed
    const char* appended = nullptr;  // just after the underscore, or null without appended data
    const char* appendedEnd = nullptr;
    bool appendedBase64 = false;
};

// One array's encoded bytes: base64 text or raw bytes.
struct Payload {
    bool base64;
    const char* at;
    const char* end;
};

signed char base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Decodes whole groups of four characters until `bytes` bytes are out (padding ends a
// stream early); returns the text after the last group used.
const char* decodeBase64(const XmlLayout& layout, const char* name, const char* at, const char* end, int64_t bytes,
                         std::vector<unsigned char>& out)
{
    out.clear();
    out.reserve(size_t(bytes + 2));
    while (int64_t(out.size()) < bytes) {
        char group[4];
        for (int k = 0; k < 4; ++k) {
            while (at < end && isSpace(*at)) ++at;
            if (at == end) refuseInput("%s: the base64 data of %s is cut short", layout.path, name);
            group[k] = *at++;
        }
        const int padding = (group[3] == '=') + (group[2] == '=');
        uint32_t word = 0;
        for (int k = 0; k < 4 - padding; ++k) {
            const signed char value = base64Value(group[k]);
            if (value < 0) refuseInput("%s: the data of %s is not base64", layout.path, name);
            word |= uint32_t(value) << (18 - 6 * k);
        }
        if (padding == 2 && group[2] != '=') refuseInput("%s: the data of %s is not base64", layout.path, name);
        for (int k = 0; k < 3 - padding; ++k) out.push_back((unsigned char)(word >> (16 - 8 * k)));
        if (padding > 0 && int64_t(out.size()) < bytes)
            refuseInput("%s: the base64 data of %s is cut short", layout.path, name);
    }
    return at;
}

int64_t headerWord(const XmlLayout& layout, const unsigned char* at)
{
    int64_t word;
    convertVtkValues(at, 1, {VTK_VALUE_UNSIGNED, layout.headerSize}, layout.bigEndian, &word);
    return word;
}

// The next `count` bytes of a raw payload, or as many decoded from base64 into `scratch`;
// moves the payload on.
const unsigned char* takeBytes(const XmlLayout& layout, const char* name, Payload& payload, int64_t count,
                               std::vector<unsigned char>& scratch)
{
    if (!payload.base64) {
        if (payload.end - payload.at < count) refuseInput("%s: the data of %s is cut short", layout.path, name);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(payload.at);
        payload.at += count;
        return bytes;
    }
    payload.at = decodeBase64(layout, name, payload.at, payload.end, count, scratch);
    return scratch.data();
}

void refuseSize(const XmlLayout& layout, const char* name, int64_t size, int64_t expected)
{
    refuseInput("%s: the DataArray %s holds %lld bytes where %lld are needed", layout.path, name, (long long)size,
                (long long)expected);
}

// Uncompressed: one header word, the byte count, then the bytes; in base64 both are one stream.
const unsigned char* decodePlain(const XmlLayout& layout, const char* name, Payload payload, int64_t expected,
                                 std::vector<unsigned char>& decoded)
{
    const int w = layout.headerSize;
    const Payload start = payload;
    const int64_t size = headerWord(layout, takeBytes(layout, name, payload, w, decoded));
    if (size != expected) refuseSize(layout, name, size, expected);
    if (!payload.base64) return takeBytes(layout, name, payload, size, decoded);
    payload = start;
    takeBytes(layout, name, payload, w + size, decoded);
    return decoded.data() + w;
}

// The compressed header: the block count, the block size, the last block's size (0 when it is
// full), then each block's packed size; in base64 it is a stream of its own.
struct BlockHeader {
    int64_t blockCount;
    int64_t blockSize;
    int64_t lastSize;
    std::vector<int64_t> packedSizes;
    int64_t packedTotal;
};

BlockHeader readBlockHeader(const XmlLayout& layout, const char* name, Payload& payload)
{
    const int w = layout.headerSize;
    std::vector<unsigned char> scratch;
    const Payload start = payload;
    BlockHeader header{headerWord(layout, takeBytes(layout, name, payload, 3 * w, scratch)), 0, 0, {}, 0};
    if (header.blockCount < 0 || header.blockCount > (payload.end - payload.at) / w)
        refuseInput("%s: the compressed DataArray %s has a broken header", layout.path, name);
    payload = start;
    const unsigned char* words = takeBytes(layout, name, payload, (3 + header.blockCount) * w, scratch);
    header.blockSize = headerWord(layout, words + w);
    const int64_t partialSize = headerWord(layout, words + 2 * w);
    header.lastSize = partialSize != 0 ? partialSize : header.blockSize;
    if (header.blockSize < 0 || header.blockSize > (int64_t(1) << 40) || header.lastSize < 0 ||
        header.lastSize > header.blockSize)
        refuseInput("%s: the compressed DataArray %s has a broken header", layout.path, name);
    for (int64_t b = 0; b < header.blockCount; ++b) {
        const int64_t packed = headerWord(layout, words + (3 + b) * w);
        if (packed < 0) refuseInput("%s: the compressed DataArray %s has a broken header", layout.path, name);
        header.packedTotal += packed;
        if (header.packedTotal > payload.end - payload.at)
            refuseInput("%s: the data of %s is cut short", layout.path, name);
        header.packedSizes.push_back(packed);
    }
    return header;
}

thread_local struct DecompressorHolder {
    libdeflate_decompressor* decompressor = nullptr;
    ~DecompressorHolder()
    {
        if (decompressor) libdeflate_free_decompressor(decompressor);
    }
} threadDecompressor;

bool inflateZlibBlock(const unsigned char* packed, int64_t packedSize, unsigned char* out, int64_t size)
{
    if (!threadDecompressor.decompressor) threadDecompressor.decompressor = libdeflate_alloc_decompressor();
    if (!threadDecompressor.decompressor) throw std::bad_alloc();
    size_t unpacked = 0;
    return libdeflate_zlib_decompress(threadDecompressor.decompressor, packed, size_t(packedSize), out, size_t(size),
                                      &unpacked) == LIBDEFLATE_SUCCESS &&
           int64_t(unpacked) == size;
}

// A raw LZ4 block, as VTK writes it: no frame around it, sizes in an int.
bool decodeLz4Block(const unsigned char* packed, int64_t packedSize, unsigned char* out, int64_t size)
{
    if (packedSize > INT_MAX || size > INT_MAX) return false;
    return LZ4_decompress_safe(reinterpret_cast<const char*>(packed), reinterpret_cast<char*>(out), int(packedSize),
                               int(size)) == size;
}

// The decoder's dictionary is as large as the stream's header says: VTK's strongest level
// needs 65 MiB, a forged header may ask for 4 GiB
constexpr uint64_t LZMA_MEMORY_LIMIT = uint64_t(1) << 27;

// A whole .xz stream a block, its check verified, nothing after it.
bool decodeLzmaBlock(const unsigned char* packed, int64_t packedSize, unsigned char* out, int64_t size)
{
    uint64_t memoryLimit = LZMA_MEMORY_LIMIT;
    size_t packedAt = 0, unpacked = 0;
    return lzma_stream_buffer_decode(&memoryLimit, 0, nullptr, packed, &packedAt, size_t(packedSize), out, &unpacked,
                                     size_t(size)) == LZMA_OK &&
           int64_t(packedAt) == packedSize && int64_t(unpacked) == size;
}

// The growth bounds: deflate never shrinks data more than 1032 times; an LZ4 match costs at
// least a byte for each 255 of its length; an LZMA2 rep match of 273 bytes costs at least 14
// range-coded decisions of 0.022 bits each (a probability saturates at 2017/2048), about 7090
// times less
const BlockCodec BLOCK_CODECS[] = {{"vtkZLibDataCompressor", "zlib", 1100, inflateZlibBlock},
                                   {"vtkLZ4DataCompressor", "LZ4", 256, decodeLz4Block},
                                   {"vtkLZMADataCompressor", "LZMA", 7200, decodeLzmaBlock}};

void decodeBlocks(const XmlLayout& layout, const char* name, const BlockHeader& header, const unsigned char* blocks,
                  unsigned char* out)
{
    for (int64_t b = 0; b < header.blockCount; ++b) {
        const int64_t packed = header.packedSizes[size_t(b)];
        const int64_t size = b + 1 == header.blockCount ? header.lastSize : header.blockSize;
        if (!layout.codec->decodeBlock(blocks, packed, out, size))
            refuseInput("%s: the %s data of %s is broken", layout.path, layout.codec->name, name);
        blocks += packed;
        out += size;
    }
}

const unsigned char* decodeCompressed(const XmlLayout& layout, const char* name, Payload payload, int64_t expected,
                                      std::vector<unsigned char>& decoded)
{
    const BlockHeader header = readBlockHeader(layout, name, payload);
    const int64_t size = header.blockCount == 0 ? 0 : (header.blockCount - 1) * header.blockSize + header.lastSize;
    if (size != expected) refuseSize(layout, name, size, expected);
    if (size > layout.codec->mostGrowth * header.packedTotal + 64)
        refuseInput("%s: the %s data of %s is broken", layout.path, layout.codec->name, name);
    std::vector<unsigned char> scratch;
    const unsigned char* blocks = takeBytes(layout, name, payload, header.packedTotal, scratch);
    decoded.resize(static_cast<size_t>(size));
    decodeBlocks(layout, name, header, blocks, decoded.data());
    return decoded.data();
}

// An array's bytes, `expected` of them, decompressed when the file is.
const unsigned char* decodePayload(const XmlLayout& layout, const char* name, Payload payload, int64_t expected,
                                   std::vector<unsigned char>& decoded)
{
    return layout.codec ? decodeCompressed(layout, name, payload, expected, decoded)
                             : decodePlain(layout, name, payload, expected, decoded);
}

// A DataArray's `count` values, of whatever type it stores, converted.
template <typename Number>
void readDataArray(const XmlLayout& layout, const pugi::xml_node& array, int64_t count, std::vector<Number>& out)
{
    const char* name = array.attribute("Name").value();
    VtkValueType type;
    if (!findXmlValueType(array.attribute("type").value(), type))
        refuseInput("%s: the DataArray %s has the type %s, which is not read", layout.path, name,
                    array.attribute("type").value());
    const std::string format = array.attribute("format").value();
    if (format == "ascii") {
        const char* text = array.child_value();
        const int64_t length = int64_t(std::strlen(text));
        if (count > (length + 1) / 2)
            refuseInput("%s: the DataArray %s has fewer than %lld numbers", layout.path, name, (long long)count);
        out.resize(size_t(count));
        if (scanVtkNumbers(text, text + std::strlen(text), count, out.data()) < count)
            refuseInput("%s: the DataArray %s has fewer than %lld numbers", layout.path, name, (long long)count);
        return;
    }
    Payload payload;
    if (format == "binary") {
        const char* text = array.child_value();
        payload = {true, text, text + std::strlen(text)};
    } else if (format == "appended") {
        const long long offset = array.attribute("offset").as_llong(-1);
        if (!layout.appended || offset < 0 || offset > layout.appendedEnd - layout.appended)
            refuseInput("%s: the DataArray %s points outside the appended data", layout.path, name);
        payload = {layout.appendedBase64, layout.appended + offset, layout.appendedEnd};
    } else {
        refuseInput("%s: the DataArray %s has the format %s, which is not read", layout.path, name, format.c_str());
    }
    // a count the file's bytes cannot hold, even inflated, is refused before anything is allocated
    const int64_t room = (payload.end - payload.at) * (layout.codec ? layout.codec->mostGrowth : 1) + 64;
    if (count < 0 || count > room / type.size)
        refuseInput("%s: the DataArray %s holds fewer than the %lld values needed", layout.path, name,
                    (long long)count);
    out.resize(size_t(count));
    std::vector<unsigned char> decoded;
    const unsigned char* bytes = decodePayload(layout, name, payload, count * type.size, decoded);
    convertVtkValues(bytes, count, type, layout.bigEndian, out.data());
}

pugi::xml_node findArray(const pugi::xml_node& parent, const char* name)
{
    return parent.find_child_by_attribute("DataArray", "Name", name);
}

int64_t countAttribute(const XmlLayout& layout, const pugi::xml_node& piece, const char* name)
{
    const long long count = piece.attribute(name).as_llong(0);
    if (count < 0 || count > (int64_t(1) << 40)) refuseInput("%s: %s is %lld", layout.path, name, count);
    return count;
}

// A cell list's connectivity and its offsets, which XML gives as each cell's end.
void readCellList(const XmlLayout& layout, const pugi::xml_node& parent, const char* section, int64_t cellCount,
                  VtkCellList& cells)
{
    const pugi::xml_node connectivity = findArray(parent, "connectivity");
    const pugi::xml_node offsets = findArray(parent, "offsets");
    if (!connectivity || !offsets) refuseInput("%s: %s without its connectivity and offsets", layout.path, section);
    std::vector<int64_t> ends;
    readDataArray(layout, offsets, cellCount, ends);
    cells.offsets.assign(1, 0);
    cells.offsets.insert(cells.offsets.end(), ends.begin(), ends.end());
    const int64_t size = cellCount > 0 ? ends.back() : 0;
    if (size < 0 || size > (int64_t(1) << 40))
        refuseInput("%s: the offsets of %s end at %lld", layout.path, section, (long long)size);
    readDataArray(layout, connectivity, size, cells.connectivity);
}

void readFieldArrays(const XmlLayout& layout, const pugi::xml_node& data, bool onPoints, int64_t tuples,
                     VtkFieldChoice& choice, const ImportedMesh& mesh)
{
    for (const pugi::xml_node& array : data.children("DataArray")) {
        if (!wantVtkArray(choice, mesh, array.attribute("Name").value(), onPoints)) continue;
        const int components = array.attribute("NumberOfComponents").as_int(1);
        if (components < 1 || components > 64)
            refuseInput("%s: the DataArray %s has %d components", layout.path, array.attribute("Name").value(),
                        components);
        std::vector<double> values;
        readDataArray(layout, array, tuples * components, values);
        keepVtkTuples(choice, values.data(), tuples, components, onPoints);
    }
}

void readPoints(const XmlLayout& layout, const pugi::xml_node& piece, int64_t pointCount, std::vector<float>& points)
{
    const pugi::xml_node array = piece.child("Points").child("DataArray");
    if (!array) refuseInput("%s: no Points", layout.path);
    if (array.attribute("NumberOfComponents").as_int(1) != 3)
        refuseInput("%s: the points have %d coordinates, not 3", layout.path,
                    array.attribute("NumberOfComponents").as_int(1));
    readDataArray(layout, array, 3 * pointCount, points);
}

void readPolyDataCells(const XmlLayout& layout, const pugi::xml_node& piece, VtkSurfaceBuilder& builder,
                       ImportedMesh& mesh, int64_t pointCount, const uint8_t* ghosts)
{
    // in VTK's order of cells, which the cell data follows
    static const struct {
        const char* element;
        const char* count;
        VtkCellType type;
    } LISTS[4] = {{"Verts", "NumberOfVerts", VTK_CELL_POLY_VERTEX},
                  {"Lines", "NumberOfLines", VTK_CELL_POLY_LINE},
                  {"Polys", "NumberOfPolys", VTK_CELL_POLYGON},
                  {"Strips", "NumberOfStrips", VTK_CELL_TRIANGLE_STRIP}};
    for (const auto& list : LISTS) {
        const int64_t cellCount = countAttribute(layout, piece, list.count);
        if (cellCount == 0) continue;
        VtkCellList cells;
        readCellList(layout, piece.child(list.element), list.element, cellCount, cells);
        addVtkCells(builder, mesh, cells, nullptr, list.type, pointCount, ghosts);
        if (ghosts) ghosts += cellCount;
    }
}

void readGridCells(const XmlLayout& layout, const pugi::xml_node& piece, VtkSurfaceBuilder& builder, ImportedMesh& mesh,
                   int64_t pointCount, const uint8_t* ghosts)
{
    const int64_t cellCount = countAttribute(layout, piece, "NumberOfCells");
    if (cellCount == 0) return;
    const pugi::xml_node cellsNode = piece.child("Cells");
    VtkCellList cells;
    readCellList(layout, cellsNode, "Cells", cellCount, cells);
    const pugi::xml_node typesNode = findArray(cellsNode, "types");
    if (!typesNode) refuseInput("%s: Cells without their types", layout.path);
    std::vector<int64_t> types;
    readDataArray(layout, typesNode, cellCount, types);
    std::vector<uint8_t> smallTypes(types.size());
    for (size_t k = 0; k < types.size(); ++k) {
        if (types[k] < 0 || types[k] > 255)
            refuseInput("%s: cell %zu has the cell type %lld, which is not read", layout.path, k, (long long)types[k]);
        smallTypes[k] = uint8_t(types[k]);
    }
    addVtkCells(builder, mesh, cells, smallTypes.data(), VTK_CELL_EMPTY, pointCount, ghosts);
}

// The XML before the appended data, closed so that pugixml parses it; the appended bytes are
// not XML and stay where they are.
std::string splitAppendedData(const std::vector<char>& bytes, XmlLayout& layout)
{
    static const char TAG[] = "<AppendedData";
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    const char* tag = std::search(begin, end, TAG, TAG + sizeof TAG - 1);
    if (tag == end) return std::string(begin, end);
    const char* close = std::find(tag, end, '>');
    const char* underscore = std::find(close, end, '_');
    if (underscore == end) refuseInput("%s: AppendedData without its underscore", layout.path);
    const std::string opening(tag, close);
    layout.appendedBase64 = opening.find("\"base64\"") != std::string::npos;
    layout.appended = underscore + 1;
    layout.appendedEnd = end;
    return std::string(begin, close + 1) + "</AppendedData></VTKFile>";
}

void readLayout(const pugi::xml_node& root, XmlLayout& layout)
{
    const std::string order = root.attribute("byte_order").value();
    layout.bigEndian = order == "BigEndian";
    const std::string header = root.attribute("header_type").as_string("UInt32");
    if (header != "UInt32" && header != "UInt64")
        refuseInput("%s: the header type %s is not read", layout.path, header.c_str());
    layout.headerSize = header == "UInt64" ? 8 : 4;
    const std::string compressor = root.attribute("compressor").value();
    layout.codec = nullptr;
    if (compressor.empty()) return;
    for (const BlockCodec& codec : BLOCK_CODECS)
        if (compressor == codec.compressor) layout.codec = &codec;
    if (!layout.codec)
        refuseInput("%s: the compressor %s is not read, only vtkZLibDataCompressor, vtkLZ4DataCompressor and "
                    "vtkLZMADataCompressor",
                    layout.path, compressor.c_str());
}

// A parsed XML VTK file: its bytes stay, as appended data is read from them.
struct XmlFile {
    std::vector<char> bytes;
    std::string xml;
    pugi::xml_document document;
    XmlLayout layout;
    pugi::xml_node dataset;
};

// Parses `path`, whose VTKFile type must be one of `kinds`; returns the index of its kind.
int openXmlFile(const char* path, XmlFile& file, const char* const (&kinds)[2])
{
    file.bytes = readInputFile(path);
    file.layout = XmlLayout{path, false, 4, nullptr};
    file.xml = splitAppendedData(file.bytes, file.layout);
    const pugi::xml_parse_result parsed = file.document.load_buffer_inplace(&file.xml[0], file.xml.size());
    if (!parsed)
        refuseInput("%s: not well-formed XML: %s at byte %lld", path, parsed.description(), (long long)parsed.offset);
    const pugi::xml_node root = file.document.child("VTKFile");
    const std::string kind = root.attribute("type").value();
    for (int k = 0; k < 2; ++k) {
        if (!root || kind != kinds[k]) continue;
        readLayout(root, file.layout);
        file.dataset = root.child(kinds[k]);
        return k;
    }
    refuseInput("%s: not a VTK %s or %s file", path, kinds[0], kinds[1]);
}

// The cells' ghost marks, when the file has them, one a cell.
std::vector<uint8_t> readGhostCells(const XmlLayout& layout, const pugi::xml_node& piece, int64_t cellCount)
{
    std::vector<uint8_t> ghosts;
    const pugi::xml_node array = findArray(piece.child("CellData"), "vtkGhostType");
    if (!array) return ghosts;
    std::vector<int64_t> marks;
    readDataArray(layout, array, cellCount, marks);
    ghosts.assign(marks.begin(), marks.end());
    return ghosts;
}

// One piece's points, cells and kept array, after the pieces before it.
void readPiece(const XmlFile& file, bool polyData, const pugi::xml_node& piece, VtkSurfaceBuilder& builder,
               ImportedMesh& mesh, VtkFieldChoice& choice)
{
    const XmlLayout& layout = file.layout;
    const int64_t pointCount = countAttribute(layout, piece, "NumberOfPoints");
    builder.pointOffset = int64_t(mesh.vertices.size() / 3);
    std::vector<float> points;
    readPoints(layout, piece, pointCount, points);
    mesh.vertices.insert(mesh.vertices.end(), points.begin(), points.end());
    const int64_t firstCell = builder.cellsSeen;
    int64_t cellCount = countAttribute(layout, piece, "NumberOfCells");
    if (polyData)
        for (const char* count : {"NumberOfVerts", "NumberOfLines", "NumberOfPolys", "NumberOfStrips"})
            cellCount += countAttribute(layout, piece, count);
    const std::vector<uint8_t> ghosts = readGhostCells(layout, piece, cellCount);
    const uint8_t* ghostMarks = ghosts.empty() ? nullptr : ghosts.data();
    if (polyData)
        readPolyDataCells(layout, piece, builder, mesh, pointCount, ghostMarks);
    else
        readGridCells(layout, piece, builder, mesh, pointCount, ghostMarks);
    VtkFieldChoice pieceChoice;
    readFieldArrays(layout, piece.child("PointData"), true, pointCount, pieceChoice, mesh);
    readFieldArrays(layout, piece.child("CellData"), false, builder.cellsSeen - firstCell, pieceChoice, mesh);
    mergeVtkPieceField(choice, pieceChoice, layout.path);
}

const char* const SERIAL_KINDS[2] = {"PolyData", "UnstructuredGrid"};
const char* const PARALLEL_KINDS[2] = {"PPolyData", "PUnstructuredGrid"};

}  // namespace

void readXmlVtkFile(const char* path, ImportedMesh& mesh)
{
    XmlFile file;
    const bool polyData = openXmlFile(path, file, SERIAL_KINDS) == 0;
    const pugi::xml_node piece = file.dataset.child("Piece");
    if (!piece) refuseInput("%s: no Piece", path);
    if (piece.next_sibling("Piece")) refuseInput("%s: more than one Piece, which is not read", path);
    VtkSurfaceBuilder builder;
    builder.path = path;
    VtkFieldChoice choice;
    readPiece(file, polyData, piece, builder, mesh, choice);
    finishVtkSurface(builder, mesh);
    attachVtkField(choice, builder, mesh, int64_t(mesh.vertices.size() / 3), builder.cellsSeen);
}

void readParallelVtkFile(const char* path, ImportedMesh& mesh)
{
    XmlFile index;
    const int kind = openXmlFile(path, index, PARALLEL_KINDS);
    const std::string text(path);
    const std::string folder = text.substr(0, text.rfind('/') + 1);
    VtkSurfaceBuilder builder;
    builder.path = path;
    builder.weldPoints = true;
    VtkFieldChoice choice;
    for (const pugi::xml_node& entry : index.dataset.children("Piece")) {
        const std::string source = entry.attribute("Source").value();
        if (source.empty()) refuseInput("%s: a Piece without its Source", path);
        const std::string piecePath = source[0] == '/' ? source : folder + source;
        XmlFile file;
        if (openXmlFile(piecePath.c_str(), file, SERIAL_KINDS) != kind)
            refuseInput("%s: the piece %s is not of the file's kind", path, source.c_str());
        for (const pugi::xml_node& piece : file.dataset.children("Piece"))
            readPiece(file, kind == 0, piece, builder, mesh, choice);
    }
    if (builder.cellsSeen == 0 && mesh.vertices.empty()) refuseInput("%s: no pieces", path);
    finishVtkSurface(builder, mesh);
    attachVtkField(choice, builder, mesh, int64_t(mesh.vertices.size() / 3), builder.cellsSeen);
}
