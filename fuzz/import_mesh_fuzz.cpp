// Fuzz target: any bytes as an OFF file of another program, read and triangulated by the
// importer. A refusal is an answer; a crash, a corner outside the vertices or colours that do
// not match the triangles are findings.
#include "imported_mesh_checks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = writeFuzzInput(data, size);
    try {
        ImportedMesh mesh;
        readOffFile(path, mesh);
        triangulateFaces(mesh);
        checkImportedMesh(mesh);
    } catch (const InputRefused&) {
    }
    return 0;
}
