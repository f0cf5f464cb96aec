// Which reader a file goes to, by its extension, and the frame's mesh it becomes.
#include "readers/readers.h"

#include <climits>
#include <cmath>

static std::string lowerExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = char(c | 0x20);
    return extension;
}

void readSurfaceFile(const std::string& input, ImportedMesh& mesh)
{
    const std::string extension = lowerExtension(input);
    if (extension == "off")
        readOffFile(input.c_str(), mesh);
    else if (extension == "ply")
        readPlyFile(input.c_str(), mesh);
    else if (extension == "obj")
        readObjFile(input.c_str(), mesh);
    else if (extension == "stl")
        readStlFile(input.c_str(), mesh);
    else if (extension == "vtk")
        readLegacyVtkFile(input.c_str(), mesh);
    else if (extension == "vtp" || extension == "vtu")
        readXmlVtkFile(input.c_str(), mesh);
    else if (extension == "pvtp" || extension == "pvtu")
        readParallelVtkFile(input.c_str(), mesh);
    else
        refuseInput("%s: not a .off, .ply, .obj, .stl, .vtk, .vtp, .vtu, .pvtp or .pvtu file", input.c_str());
}

static bool hasExtensionAmong(const std::string& path, std::initializer_list<const char*> extensions)
{
    const std::string extension = lowerExtension(path);
    for (const char* candidate : extensions)
        if (extension == candidate) return true;
    return false;
}

bool isPieceFileName(const std::string& path)
{
    return hasExtensionAmong(path, {"off", "ply", "obj", "stl", "vtk", "vtp", "vtu"});
}

bool isNamedOnlyFileName(const std::string& path)
{
    return hasExtensionAmong(path, {"pvtp", "pvtu", "pvd", "series"});
}

bool isForeignSurfaceName(const std::string& path)
{
    return hasExtensionAmong(path, {"ply", "obj", "stl", "vtk", "vtp", "vtu", "pvtp", "pvtu"});
}

std::vector<std::string> listFieldNames(const std::string& path)
{
    ImportedMesh mesh;
    readSurfaceFile(path, mesh);
    return mesh.field.names;
}

// The time as a label at the window's lower left, over the control panel.
static std::string makeTimeItem(const std::string& timeLabel)
{
    return timeLabel.empty() ? "" : " TEXT 0.03 0.03 0.04 \"" + timeLabel + "\"";
}

// A file without the field, drawn as if its every point had no value.
static void giveUndefinedField(ImportedMesh& mesh)
{
    addNote(mesh, "no field " + mesh.field.wanted);
    mesh.field.found = true;
    mesh.field.onPoints = true;
    mesh.field.pointValues.assign(mesh.vertices.size() / 3, NAN);
}

void readFrameMesh(const std::string& input, const FieldColoring& coloring, const std::string& timeLabel,
                   ImportedMesh& mesh, bool missingFieldGrey)
{
    mesh.field.wanted = coloring.field;
    readSurfaceFile(input, mesh);
    finishFrameMesh(input, coloring, timeLabel, mesh, missingFieldGrey);
}

void finishFrameMesh(const std::string& input, const FieldColoring& coloring, const std::string& timeLabel,
                     ImportedMesh& mesh, bool missingFieldGrey)
{
    if (coloring.field.empty()) {
        triangulateFaces(mesh);
    } else {
        if (missingFieldGrey && !mesh.field.found) giveUndefinedField(mesh);
        checkFieldFound(mesh, input.c_str());
        triangulateByField(mesh, coloring);
    }
    mesh.headerItems += makeTimeItem(timeLabel);
    if (mesh.triangles.empty()) refuseInput("%s: no faces of 3 or more corners", input.c_str());
    // a frame's counts are 32-bit; polygons fanned out can pass that where the file did not
    if (mesh.vertices.size() / 3 > INT_MAX || mesh.triangles.size() / 3 > INT_MAX)
        refuseInput("%s: more vertices or triangles than a frame holds", input.c_str());
}
