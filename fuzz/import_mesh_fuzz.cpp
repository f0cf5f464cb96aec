// Fuzz target: any bytes as a file of another program, read by the importer's reader
// FUZZ_READER (the OFF reader, the PLY reader with its property `quality` asked for, or the STL
// reader through OpenMesh's) and triangulated. A refusal is an answer; a crash, a read outside
// the file, a corner outside the vertices, colours or values that do not match their items are
// findings, and so are a hang and a large allocation, which libFuzzer reports itself.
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
        mesh.field.wanted = "quality";
        FUZZ_READER(path, mesh);
        checkReadMesh(mesh);
        const MeshField& field = mesh.field;
        if (field.found)
            checkFact(field.onPoints ? field.pointValues.size() == mesh.vertices.size() / 3
                                     : field.faceValues.size() == mesh.faceEnds.size(),
                      "a value for each vertex or face");
        triangulateFaces(mesh);
        checkImportedMesh(mesh);
    } catch (const InputRefused&) {
    }
    return 0;
}
