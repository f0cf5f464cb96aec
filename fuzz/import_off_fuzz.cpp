// Fuzz target: any bytes as an OFF file of another program, read and triangulated by the
// importer. A refusal is an answer; a crash, a corner outside the vertices or colours that do
// not match the triangles are findings.
#include "fuzz_harness.h"

#include "import/import.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startFuzzing();
    return 0;
}

static void checkMesh(const ImportedMesh& mesh)
{
    checkFact(mesh.vertices.size() % 3 == 0 && mesh.triangles.size() % 3 == 0, "whole vertices and triangles");
    const int64_t vertexCount = int64_t(mesh.vertices.size() / 3);
    for (int corner : mesh.triangles) checkFact(corner >= 0 && corner < vertexCount, "a corner outside the vertices");
    checkFact(mesh.triangleColors.empty() || mesh.triangleColors.size() == mesh.triangles.size() / 3,
              "a colour for each triangle or none");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = writeFuzzInput(data, size);
    try {
        ImportedMesh mesh;
        readOffFile(path, mesh);
        triangulateFaces(mesh);
        checkMesh(mesh);
    } catch (const InputRefused&) {
    }
    return 0;
}
