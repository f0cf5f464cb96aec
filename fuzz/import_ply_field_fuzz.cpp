// Fuzz target: any bytes as a PLY file whose property `quality` is asked for, read by the
// importer's own pass over its header and body (the geometry is OpenMesh's reader's, which is
// not ours to fuzz). A refusal is an answer; a crash or a read outside the file is a finding.
#include "fuzz_harness.h"

#include "import/import.h"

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
        mesh.field.wanted = "quality";
        readPlyField(path, mesh);
    } catch (const InputRefused&) {
    }
    return 0;
}
