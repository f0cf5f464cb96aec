// PLY and STL through OpenMesh's readers, OBJ through tinyobjloader, into the plain mesh.
#include "readers/readers.h"

#include "platform/platform.h"

#include <OpenMesh/Core/IO/MeshIO.hh>
#include <OpenMesh/Core/IO/importer/BaseImporter.hh>
#include <OpenMesh/Core/IO/reader/PLYReader.hh>
#include <OpenMesh/Core/IO/reader/STLReader.hh>
#include <tiny_obj_loader.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

namespace {

using namespace OpenMesh;

// Takes what OpenMesh's readers hand over straight into the plain mesh. OpenMesh's own mesh
// would build half-edges, which costs time and refuses faces that share an edge the same
// way round, as marching cubes and simulations often write.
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

    void set_color(VertexHandle v, const Vec3uc& c) override { setVertexColor(v, packColor(c[0], c[1], c[2], 255)); }
    void set_color(VertexHandle v, const Vec4uc& c) override { setVertexColor(v, packColor(c[0], c[1], c[2], c[3])); }
    void set_color(VertexHandle v, const Vec3f& c) override { setVertexColor(v, packFloatColor(c[0], c[1], c[2], 1)); }
    void set_color(VertexHandle v, const Vec4f& c) override { setVertexColor(v, packFloatColor(c[0], c[1], c[2], c[3])); }
    void set_color(FaceHandle f, const Vec3uc& c) override { setFaceColor(f, packColor(c[0], c[1], c[2], 255)); }
    void set_color(FaceHandle f, const Vec4uc& c) override { setFaceColor(f, packColor(c[0], c[1], c[2], c[3])); }
    void set_color(FaceHandle f, const Vec3f& c) override { setFaceColor(f, packFloatColor(c[0], c[1], c[2], 1)); }
    void set_color(FaceHandle f, const Vec4f& c) override { setFaceColor(f, packFloatColor(c[0], c[1], c[2], c[3])); }

    void set_normal(VertexHandle, const Vec3f&) override { noteIgnored(mesh, "vertex normals"); }
    void set_normal(VertexHandle, const Vec3d&) override { noteIgnored(mesh, "vertex normals"); }
    void set_texcoord(VertexHandle, const Vec2f&) override { noteIgnored(mesh, "texture coordinates"); }
    void set_texcoord(VertexHandle, const Vec3f&) override { noteIgnored(mesh, "texture coordinates"); }
    void set_texcoord(HalfedgeHandle, const Vec2f&) override { noteIgnored(mesh, "texture coordinates"); }
    void set_texcoord(HalfedgeHandle, const Vec3f&) override { noteIgnored(mesh, "texture coordinates"); }

    // what a frame has no place for; face normals are worked out again by the viewer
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
    // items the file left uncoloured keep the light grey
    static void setColor(std::vector<uint32_t>& colors, size_t item, size_t count, uint32_t color)
    {
        if (item == colors.size()) return colors.push_back(color);  // the usual case: in item order
        if (colors.size() < count) colors.resize(count, DEFAULT_FACET_COLOR);
        colors[item] = color;
    }
    void setVertexColor(VertexHandle v, uint32_t color)
    {
        setColor(mesh.vertexColors, size_t(v.idx()), n_vertices(), color);
    }
    void setFaceColor(FaceHandle f, uint32_t color) { setColor(mesh.faceColors, size_t(f.idx()), n_faces(), color); }

    ImportedMesh& mesh;
};

// OpenMesh's readers keep the state of a read in their members, and its one shared instance of
// each would be raced by the worker threads: each thread makes its own. A reader enters itself
// in OpenMesh's list of readers when made, so it lives as long as the process.
std::mutex readerCreation;

template <typename Reader>
Reader& takeThreadReader()
{
    thread_local Reader* reader = nullptr;
    if (!reader) {
        std::lock_guard<std::mutex> lock(readerCreation);
        reader = new Reader();
    }
    return *reader;
}

void readThroughOpenMesh(IO::BaseReader& reader, const char* path, const char* format, ImportedMesh& mesh)
{
    // the reasons go to OpenMesh's own log, shared by the threads and not worth a user's reading
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        omerr().disable();
        omlog().disable();
        omout().disable();
    });
    PlainImporter importer(mesh);
    // OpenMesh turns fractional PLY colours into bytes itself, cutting rather than rounding
    // normals and texture coordinates are asked for only to say they were left out
    IO::Options options = IO::Options::VertexColor | IO::Options::FaceColor | IO::Options::ColorAlpha |
                          IO::Options::VertexNormal | IO::Options::VertexTexCoord;
    if (!reader.read(path, importer, options)) refuseInput("%s: not a readable %s file", path, format);
    // colours given for some items only: the rest keep the light grey
    if (!mesh.vertexColors.empty()) mesh.vertexColors.resize(mesh.vertices.size() / 3, DEFAULT_FACET_COLOR);
    if (!mesh.faceColors.empty()) mesh.faceColors.resize(mesh.faceEnds.size(), DEFAULT_FACET_COLOR);
    checkCorners(mesh, path);
}

}  // namespace

void readPlyFile(const char* path, ImportedMesh& mesh)
{
    readThroughOpenMesh(takeThreadReader<IO::_PLYReader_>(), path, "PLY", mesh);
}

// A binary STL is 84 bytes of header and count, then 50 bytes a triangle. OpenMesh reads one
// cut short as no triangles at all; this says where it ends. A file that starts with "solid"
// may be ASCII and is left to OpenMesh.
static void refuseCutShortBinaryStl(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return;  // OpenMesh's read says it
    unsigned char head[84];
    const size_t got = std::fread(head, 1, sizeof head, file);
    const int64_t length = measureOpenFile(file);
    std::fclose(file);
    size_t blanks = 0;
    while (blanks < got && (head[blanks] == ' ' || head[blanks] == '\t' || head[blanks] == '\r' || head[blanks] == '\n'))
        ++blanks;
    if (got - blanks >= 5 && std::memcmp(head + blanks, "solid", 5) == 0) return;
    if (got < sizeof head) refuseInput("%s: a binary STL cut short in its 84-byte header", path);
    const int64_t count = int64_t(head[80]) | int64_t(head[81]) << 8 | int64_t(head[82]) << 16 | int64_t(head[83]) << 24;
    if (length >= 0 && length < 84 + 50 * count)
        refuseInput("%s: a binary STL cut short: it ends in triangle %lld of its %lld", path,
                    (long long)((length - 84) / 50 + 1), (long long)count);
}

void readStlFile(const char* path, ImportedMesh& mesh)
{
    refuseCutShortBinaryStl(path);
    readThroughOpenMesh(takeThreadReader<IO::_STLReader_>(), path, "STL", mesh);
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
// keeps what that one does not tell: the libraries that are missing, and how the libraries give
// opacity. `d` is the opacity; `Tr` is its complement by the format, but the writers that give
// only `Tr` (MeshLab's, 3ds Max's) write the opacity there, 1 for opaque.
class MaterialLibraryReader : public tinyobj::MaterialReader {
public:
    explicit MaterialLibraryReader(std::string folder) : folder(std::move(folder)) {}

    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* names, std::string* warning, std::string* error) override
    {
        std::ifstream file(folder.empty() ? name : folder + "/" + name, std::ios::binary);
        if (!file) {
            missing.push_back(name);
            return false;
        }
        std::ostringstream text;
        text << file.rdbuf();
        scanOpacityStatements(text.str());
        std::istringstream stream(text.str());
        tinyobj::LoadMtl(names, materials, &stream, warning, error);
        return true;
    }

    // Tr 1 on every material that has one, and no d: the writer meant opaque
    bool meansOpaqueByTr() const { return trGiven && !dissolveGiven && everyTrOne; }

    std::vector<std::string> missing;

private:
    void scanOpacityStatements(const std::string& text)
    {
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            size_t first = text.find_first_not_of(" \t", at);
            if (first < end) {
                const char* statement = text.c_str() + first;
                if (statement[0] == 'd' && (statement[1] == ' ' || statement[1] == '\t')) dissolveGiven = true;
                if (statement[0] == 'T' && statement[1] == 'r' && (statement[2] == ' ' || statement[2] == '\t')) {
                    trGiven = true;
                    everyTrOne = everyTrOne && std::strtod(statement + 2, nullptr) == 1.0;
                }
            }
            at = end + 1;
        }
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
    std::ifstream file(path, std::ios::binary);
    if (!file) refuseInput("%s: %s", path, std::strerror(errno));
    tinyobj::attrib_t attributes;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning, error;
    MaterialLibraryReader libraries(folderOf(path));
    // polygons are cut like every other format's; vertex colours only when every vertex has one
    if (!tinyobj::LoadObj(&attributes, &shapes, &materials, &warning, &error, &file, &libraries, false, false))
        refuseInput("%s: %s", path, firstLineOf(error).c_str());
    for (const std::string& name : libraries.missing) addNote(mesh, "material library " + name + " not found");
    if (libraries.meansOpaqueByTr())
        for (tinyobj::material_t& material : materials) material.dissolve = 1;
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
