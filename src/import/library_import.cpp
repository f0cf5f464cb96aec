// PLY and STL through OpenMesh's readers, OBJ through tinyobjloader, into the plain mesh.
#include "import/import.h"

#include <OpenMesh/Core/IO/MeshIO.hh>
#include <OpenMesh/Core/IO/importer/BaseImporter.hh>
#include <OpenMesh/Core/IO/reader/PLYReader.hh>
#include <OpenMesh/Core/IO/reader/STLReader.hh>
#include <tiny_obj_loader.h>

#include <mutex>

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

void readStlFile(const char* path, ImportedMesh& mesh)
{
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

void readObjFile(const char* path, ImportedMesh& mesh)
{
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;  // polygons are fanned like every other format's
    config.vertex_color = false;
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(path, config)) refuseInput("%s: %s", path, firstLineOf(reader.Error()).c_str());
    const tinyobj::attrib_t& attributes = reader.GetAttrib();
    mesh.vertices = attributes.vertices;
    if (!attributes.normals.empty()) noteIgnored(mesh, "vertex normals");
    if (!attributes.texcoords.empty()) noteIgnored(mesh, "texture coordinates");
    const std::vector<tinyobj::material_t>& materials = reader.GetMaterials();
    size_t cornerCount = 0, faceCount = 0;
    for (const tinyobj::shape_t& shape : reader.GetShapes())
        cornerCount += shape.mesh.indices.size(), faceCount += shape.mesh.num_face_vertices.size();
    mesh.corners.reserve(cornerCount);
    mesh.faceEnds.reserve(faceCount);
    if (!materials.empty()) mesh.faceColors.reserve(faceCount);
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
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
