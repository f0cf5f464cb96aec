// STL through OpenMesh's reader, OBJ through tinyobjloader, into the plain mesh; both read
// from the file's bytes in memory, which readInputFile took only from a regular file.
#include "readers/readers.h"

#include "platform/platform.h"

#include <OpenMesh/Core/IO/MeshIO.hh>
#include <OpenMesh/Core/IO/importer/BaseImporter.hh>
#include <OpenMesh/Core/IO/reader/STLReader.hh>
#include <tiny_obj_loader.h>

#include <cstdlib>
#include <cstring>
#include <istream>
#include <map>
#include <mutex>
#include <streambuf>
#include <string_view>
#include <utility>

namespace {

using namespace OpenMesh;

// Takes the vertices and triangles OpenMesh's STL reader hands over straight into the plain
// mesh. OpenMesh's own mesh would build half-edges, which costs time and refuses faces that
// share an edge the same way round, as marching cubes and simulations often write.
class PlainImporter : public IO::BaseImporter {
public:
    explicit PlainImporter(ImportedMesh& into) : mesh(into) {}

    VertexHandle add_vertex(const Vec3f& point) override
    {
        mesh.vertices.insert(mesh.vertices.end(), {point[0], point[1], point[2]});
        return VertexHandle(int(mesh.vertices.size() / 3 - 1));
    }
    VertexHandle add_vertex() override { return add_vertex(Vec3f(0, 0, 0)); }
    FaceHandle add_face(const VHandles& corners) override
    {
        for (const VertexHandle& corner : corners) mesh.corners.push_back(corner.idx());
        mesh.faceEnds.push_back(int64_t(mesh.corners.size()));
        return FaceHandle(int(mesh.faceEnds.size() - 1));
    }
    void set_point(VertexHandle vertex, const Vec3f& point) override
    {
        for (int k = 0; k < 3; ++k) mesh.vertices[3 * size_t(vertex.idx()) + k] = point[k];
    }

    // what an STL file does not give or a frame has no place for; face normals are worked out
    // again by the viewer
    void set_color(VertexHandle, const Vec3uc&) override {}
    void set_color(VertexHandle, const Vec4uc&) override {}
    void set_color(VertexHandle, const Vec3f&) override {}
    void set_color(VertexHandle, const Vec4f&) override {}
    void set_color(FaceHandle, const Vec3uc&) override {}
    void set_color(FaceHandle, const Vec4uc&) override {}
    void set_color(FaceHandle, const Vec3f&) override {}
    void set_color(FaceHandle, const Vec4f&) override {}
    void set_normal(VertexHandle, const Vec3f&) override {}
    void set_normal(VertexHandle, const Vec3d&) override {}
    void set_texcoord(VertexHandle, const Vec2f&) override {}
    void set_texcoord(VertexHandle, const Vec3f&) override {}
    void set_texcoord(HalfedgeHandle, const Vec2f&) override {}
    void set_texcoord(HalfedgeHandle, const Vec3f&) override {}
    HalfedgeHandle add_edge(VertexHandle, VertexHandle) override { return HalfedgeHandle(); }
    FaceHandle add_face(HalfedgeHandle) override { return FaceHandle(); }
    void add_face_texcoords(FaceHandle, VertexHandle, const std::vector<Vec2f>&) override {}
    void add_face_texcoords(FaceHandle, VertexHandle, const std::vector<Vec3f>&) override {}
    void set_face_texindex(FaceHandle, int) override {}
    void set_halfedge(VertexHandle, HalfedgeHandle) override {}
    void set_status(VertexHandle, const Attributes::StatusInfo&) override {}
    void set_next(HalfedgeHandle, HalfedgeHandle) override {}
    void set_face(HalfedgeHandle, FaceHandle) override {}
    void request_face_texcoords2D() override {}
    void set_status(HalfedgeHandle, const Attributes::StatusInfo&) override {}
    void set_color(EdgeHandle, const Vec3uc&) override {}
    void set_color(EdgeHandle, const Vec4uc&) override {}
    void set_color(EdgeHandle, const Vec3f&) override {}
    void set_color(EdgeHandle, const Vec4f&) override {}
    void set_status(EdgeHandle, const Attributes::StatusInfo&) override {}
    void set_normal(FaceHandle, const Vec3f&) override {}
    void set_normal(FaceHandle, const Vec3d&) override {}
    void set_status(FaceHandle, const Attributes::StatusInfo&) override {}
    void add_texture_information(int, std::string) override {}

    void reserve(unsigned int vertexCount, unsigned int, unsigned int faceCount) override
    {
        mesh.vertices.reserve(3 * size_t(vertexCount));
        mesh.faceEnds.reserve(faceCount);
        mesh.corners.reserve(3 * size_t(faceCount));
    }
    size_t n_vertices() const override { return mesh.vertices.size() / 3; }
    size_t n_faces() const override { return mesh.faceEnds.size(); }
    size_t n_edges() const override { return 0; }

private:
    ImportedMesh& mesh;
};

// The file's bytes as the stream the libraries read.
class BytesBuffer : public std::streambuf {
public:
    explicit BytesBuffer(std::vector<char>& bytes) { setg(bytes.data(), bytes.data(), bytes.data() + bytes.size()); }
};

// OpenMesh's readers keep the state of a read in their members, and its one shared instance of
// each would be raced by the worker threads: each thread makes its own. A reader enters itself
// in OpenMesh's list of readers when made, so it lives as long as the process.
std::mutex readerCreation;

IO::_STLReader_& takeThreadStlReader()
{
    thread_local IO::_STLReader_* reader = nullptr;
    if (!reader) {
        std::lock_guard<std::mutex> lock(readerCreation);
        reader = new IO::_STLReader_();
    }
    return *reader;
}

constexpr int64_t STL_HEADER_BYTES = 84;  // 80 bytes of text, then the triangle count
constexpr int64_t STL_TRIANGLE_BYTES = 50;  // a normal, three corners, two attribute bytes

bool startsWithSolid(const std::vector<char>& bytes)
{
    size_t blanks = 0;
    while (blanks < bytes.size() && (bytes[blanks] == ' ' || bytes[blanks] == '\t' || bytes[blanks] == '\r' ||
                                     bytes[blanks] == '\n'))
        ++blanks;
    return bytes.size() - blanks >= 5 && std::memcmp(bytes.data() + blanks, "solid", 5) == 0;
}

int64_t binaryStlCount(const std::vector<char>& bytes)
{
    const unsigned char* head = reinterpret_cast<const unsigned char*>(bytes.data()) + 80;
    return int64_t(head[0]) | int64_t(head[1]) << 8 | int64_t(head[2]) << 16 | int64_t(head[3]) << 24;
}

// Binary when its length fits its count, even after "solid" (CAD programs write that into the
// binary header too); otherwise a file that starts with "solid" is ASCII. A binary one cut
// short is refused saying where it ends, which OpenMesh would read as no triangles at all.
bool isBinaryStl(const char* path, const std::vector<char>& bytes)
{
    const int64_t length = int64_t(bytes.size());
    const bool solid = startsWithSolid(bytes);
    if (length < STL_HEADER_BYTES) {
        if (solid) return false;
        refuseInput("%s: a binary STL cut short in its 84-byte header", path);
    }
    const int64_t count = binaryStlCount(bytes);
    const int64_t binaryLength = STL_HEADER_BYTES + STL_TRIANGLE_BYTES * count;
    if (length == binaryLength || (!solid && length > binaryLength)) return true;
    if (solid) return false;
    refuseInput("%s: a binary STL cut short: it ends in triangle %lld of its %lld", path,
                (long long)((length - STL_HEADER_BYTES) / STL_TRIANGLE_BYTES + 1), (long long)count);
}

bool isSamePoint(const char* a, const char* b)
{
    float p[3], q[3];
    std::memcpy(p, a, sizeof p);
    std::memcpy(q, b, sizeof q);
    return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
}

// Moves the triangles with three corners apart to the front and sets the count to theirs:
// OpenMesh would merge the others' corners and drop them, slowly, one by one. A file of none
// is refused at once.
void keepTrianglesWithArea(const char* path, std::vector<char>& bytes)
{
    const int64_t count = binaryStlCount(bytes);
    int64_t kept = 0;
    for (int64_t t = 0; t < count; ++t) {
        const char* triangle = bytes.data() + STL_HEADER_BYTES + STL_TRIANGLE_BYTES * t;
        const char* corner = triangle + 12;
        if (isSamePoint(corner, corner + 12) || isSamePoint(corner, corner + 24) ||
            isSamePoint(corner + 12, corner + 24))
            continue;
        if (kept != t)
            std::memcpy(bytes.data() + STL_HEADER_BYTES + STL_TRIANGLE_BYTES * kept, triangle, size_t(STL_TRIANGLE_BYTES));
        ++kept;
    }
    if (count > 0 && kept == 0)
        refuseInput("%s: none of its %lld triangles has three corners apart: each has no area", path, (long long)count);
    for (int k = 0; k < 4; ++k) bytes[size_t(80 + k)] = char((kept >> (8 * k)) & 0xFF);
}

}  // namespace

void readStlFile(const char* path, ImportedMesh& mesh)
{
    std::vector<char> bytes = readInputFile(path);
    const bool binary = isBinaryStl(path, bytes);
    if (binary) keepTrianglesWithArea(path, bytes);
    // the reasons go to OpenMesh's own log, shared by the threads and not worth a user's reading
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        omerr().disable();
        omlog().disable();
        omout().disable();
    });
    PlainImporter importer(mesh);
    BytesBuffer buffer(bytes);
    std::istream stream(&buffer);
    IO::Options options = binary ? IO::Options::Binary : IO::Options::Default;
    if (!takeThreadStlReader().read(stream, importer, options)) refuseInput("%s: not a readable STL file", path);
    checkCorners(mesh, path);
}

static uint32_t colorOfMaterial(const std::vector<tinyobj::material_t>& materials, int material)
{
    if (material < 0 || size_t(material) >= materials.size()) return DEFAULT_FACET_COLOR;
    const tinyobj::material_t& m = materials[size_t(material)];
    return packFloatColor(m.diffuse[0], m.diffuse[1], m.diffuse[2], m.dissolve);
}

// tinyobjloader's message, up to its first line end, for the user's line about the file.
static std::string firstLineOf(const std::string& message)
{
    std::string line = message.substr(0, message.find('\n'));
    return line.empty() ? "not a readable OBJ file" : line;
}

namespace {

// Reads the material libraries an OBJ names beside it, as tinyobjloader's own reader does, and
// keeps what that one does not tell: the libraries that are missing or refused (not regular
// files, which would block or never end), and how the libraries give opacity. `d` is the opacity; `Tr` is its complement by the format, but the writers that give
// only `Tr` (MeshLab's, 3ds Max's) write the opacity there, 1 for opaque.
class MaterialLibraryReader : public tinyobj::MaterialReader {
public:
    explicit MaterialLibraryReader(std::string folder) : folder(std::move(folder)) {}

    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* names, std::string* warning, std::string* error) override
    {
        const std::string path = folder.empty() ? name : folder + "/" + name;
        if (queryPathKind(path.c_str()) == PATH_MISSING) {
            missing.push_back(name);
            return false;
        }
        std::vector<char> bytes;
        try {
            bytes = readInputFile(path.c_str());
        } catch (const InputRefused& refused) {
            refusal = refused.message;
            return false;
        }
        scanOpacityStatements(bytes);
        BytesBuffer buffer(bytes);
        std::istream stream(&buffer);
        tinyobj::LoadMtl(names, materials, &stream, warning, error);
        return true;
    }

    // Tr 1 on every material that has one, and no d: the writer meant opaque
    bool meansOpaqueByTr() const { return trGiven && !dissolveGiven && everyTrOne; }

    std::vector<std::string> missing;
    std::string refusal;  // the first library refused, and why

private:
    void scanOpacityStatements(std::vector<char>& bytes)
    {
        // strtod below stops at the end
        bytes.push_back('\0');
        const std::string_view text(bytes.data(), bytes.size() - 1);
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            size_t first = text.find_first_not_of(" \t", at);
            if (first < end) {
                const char* statement = text.data() + first;
                if (statement[0] == 'd' && (statement[1] == ' ' || statement[1] == '\t')) dissolveGiven = true;
                if (statement[0] == 'T' && statement[1] == 'r' && (statement[2] == ' ' || statement[2] == '\t')) {
                    trGiven = true;
                    everyTrOne = everyTrOne && std::strtod(statement + 2, nullptr) == 1.0;
                }
            }
            at = end + 1;
        }
        bytes.pop_back();
    }

    std::string folder;
    bool dissolveGiven = false;
    bool trGiven = false;
    bool everyTrOne = true;
};

}  // namespace

static std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void readObjFile(const char* path, ImportedMesh& mesh)
{
    std::vector<char> bytes = readInputFile(path);
    BytesBuffer buffer(bytes);
    std::istream file(&buffer);
    tinyobj::attrib_t attributes;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning, error;
    MaterialLibraryReader libraries(folderOf(path));
    // polygons are cut like every other format's; vertex colours only when every vertex has one
    if (!tinyobj::LoadObj(&attributes, &shapes, &materials, &warning, &error, &file, &libraries, false, false))
        refuseInput("%s: %s", path, firstLineOf(error).c_str());
    if (!libraries.refusal.empty()) refuseInput("%s: its material library %s", path, libraries.refusal.c_str());
    for (const std::string& name : libraries.missing) addNote(mesh, "material library " + name + " not found");
    // as a file whose faces all have alpha 0 is taken
    if (libraries.meansOpaqueByTr()) {
        for (tinyobj::material_t& material : materials) material.dissolve = 1;
        addNote(mesh, "Tr 1 (fully clear) on every material, taken as opaque");
    }
    mesh.vertices = attributes.vertices;
    if (attributes.colors.size() == attributes.vertices.size()) {
        mesh.vertexColors.resize(attributes.colors.size() / 3);
        for (size_t v = 0; v < mesh.vertexColors.size(); ++v)
            mesh.vertexColors[v] = packFloatColor(attributes.colors[3 * v], attributes.colors[3 * v + 1],
                                                  attributes.colors[3 * v + 2], 1);
    }
    if (!attributes.normals.empty()) noteIgnored(mesh, "vertex normals");
    if (!attributes.texcoords.empty()) noteIgnored(mesh, "texture coordinates");
    size_t cornerCount = 0, faceCount = 0;
    for (const tinyobj::shape_t& shape : shapes)
        cornerCount += shape.mesh.indices.size(), faceCount += shape.mesh.num_face_vertices.size();
    mesh.corners.reserve(cornerCount);
    mesh.faceEnds.reserve(faceCount);
    if (!materials.empty()) mesh.faceColors.reserve(faceCount);
    for (const tinyobj::shape_t& shape : shapes) {
        if (!shape.lines.indices.empty()) noteIgnored(mesh, "lines");
        if (!shape.points.indices.empty()) noteIgnored(mesh, "points");
        size_t corner = 0;
        for (size_t face = 0; face < shape.mesh.num_face_vertices.size(); ++face) {
            const size_t cornerEnd = corner + shape.mesh.num_face_vertices[face];
            for (; corner < cornerEnd; ++corner) mesh.corners.push_back(shape.mesh.indices[corner].vertex_index);
            mesh.faceEnds.push_back(int64_t(mesh.corners.size()));
            if (!materials.empty()) mesh.faceColors.push_back(colorOfMaterial(materials, shape.mesh.material_ids[face]));
        }
    }
    checkCorners(mesh, path);
}
