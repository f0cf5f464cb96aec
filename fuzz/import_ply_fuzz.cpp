// Fuzz target: any bytes as a PLY file, read as the importer reads one, with its property
// `quality` asked for, and triangulated. A refusal is an answer; a crash, a read outside the
// file, a corner outside the vertices or values that do not match their vertices or faces are
// findings, and so is a hang or a large allocation, which libFuzzer reports itself.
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
        readPlyFile(path, mesh);
        const MeshField& field = mesh.field;
        if (field.found)
            checkFact(field.onPoints ? field.pointValues.size() == mesh.vertices.size() / 3
                                     : field.faceValues.size() == mesh.faceEnds.size(),
                      "a value for each vertex or face");
        checkFact(mesh.vertexColors.empty() || mesh.vertexColors.size() == mesh.vertices.size() / 3,
                  "a colour for each vertex or none");
        checkFact(mesh.faceColors.empty() || mesh.faceColors.size() == mesh.faceEnds.size(),
                  "a colour for each face or none");
        triangulateFaces(mesh);
        checkImportedMesh(mesh);
    } catch (const InputRefused&) {
    }
    return 0;
}
