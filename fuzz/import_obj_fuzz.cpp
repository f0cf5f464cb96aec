// Fuzz target: any bytes as an OBJ file and its material library: up to the first zero byte
// the OBJ, after it the library, written under the name the OBJ's first mtllib gives (a plain
// file name only) in a folder of the target's own. Read as the importer reads an OBJ, through
// tinyobjloader, and triangulated. A refusal is an answer; a crash, a corner outside the
// vertices or colours that do not match the faces are findings.
#include "imported_mesh_checks.h"

#include "test_support.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

TempDir& objFolder()
{
    static TempDir folder;
    return folder;
}

// TempDir::write makes the file's folder by a shell command, which would take most of a run.
std::string writeFile(const std::string& name, const char* begin, const char* end)
{
    const std::string path = objFolder().path() + "/" + name;
    std::ofstream(path, std::ios::binary).write(begin, end - begin);
    return path;
}

// The first mtllib's name when it names a file of this folder, else empty.
std::string libraryName(const std::string& obj)
{
    const size_t at = obj.find("mtllib ");
    if (at == std::string::npos) return "";
    const size_t start = obj.find_first_not_of(" \t", at + 7);
    if (start == std::string::npos) return "";
    std::string name = obj.substr(start, obj.find_first_of(" \t\r\n", start) - start);
    if (name.compare(0, 2, "./") == 0) name.erase(0, 2);  // as MeshLab writes it
    const bool plain = !name.empty() && name != "." && name != ".." && name.size() < 200 &&
                       name.find_first_of("/\\") == std::string::npos;
    return plain ? name : "";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* zero = static_cast<const char*>(std::memchr(bytes, 0, size));
    const std::string obj(bytes, zero ? size_t(zero - bytes) : size);
    static std::string lastLibrary;
    // the library of the input before is no part of this one's
    if (!lastLibrary.empty()) std::remove(lastLibrary.c_str());
    lastLibrary.clear();
    const std::string name = libraryName(obj);
    if (zero && !name.empty()) lastLibrary = writeFile(name, zero + 1, bytes + size);
    const std::string path = writeFile("input.obj", obj.data(), obj.data() + obj.size());
    try {
        ImportedMesh mesh;
        readObjFile(path.c_str(), mesh);
        checkReadMesh(mesh);
        triangulateFaces(mesh);
        checkImportedMesh(mesh);
    } catch (const InputRefused&) {
    }
    return 0;
}
