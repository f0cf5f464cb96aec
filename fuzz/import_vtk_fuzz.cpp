// Fuzz target: any bytes as a legacy VTK file (FUZZ_VTK_XML 0) or an XML one (1), read with an
// array asked for and coloured by it. A refusal is an answer; a crash, a corner outside the
// vertices or values that do not match their points or faces are findings.
#include "imported_mesh_checks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = writeFuzzInput(data, size);
    // the fixtures' point array and cell array, in turn
    for (const char* field : {"temperature", "velocity"}) {
        try {
            ImportedMesh mesh;
            mesh.field.wanted = field;
            FUZZ_VTK_XML ? readXmlVtkFile(path, mesh) : readLegacyVtkFile(path, mesh);
            if (!mesh.field.found) continue;
            const MeshField& values = mesh.field;
            checkFact(values.onPoints ? values.pointValues.size() == mesh.vertices.size() / 3
                                      : values.faceValues.size() == mesh.faceEnds.size(),
                      "a value for each point or face");
            checkCorners(mesh, path);
            FieldColoring coloring;
            coloring.field = field;
            coloring.high = 1;
            triangulateByField(mesh, coloring);
            checkImportedMesh(mesh);
            checkFact(mesh.triangleColors.size() == mesh.triangles.size() / 3, "a colour for each triangle");
        } catch (const InputRefused&) {
        }
    }
    return 0;
}
