// Fuzz target: any bytes as an STL file, ASCII or binary, read through OpenMesh's reader as
// the importer reads one, and triangulated. A refusal is an answer; a crash, a corner outside
// the vertices, a hang or a large allocation are findings.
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
        readStlFile(path, mesh);
        triangulateFaces(mesh);
        checkImportedMesh(mesh);
    } catch (const InputRefused&) {
    }
    return 0;
}
