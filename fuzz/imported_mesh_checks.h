// The facts every triangulated mesh of the importer's readers must show, for their fuzz targets.
#pragma once

#include "fuzz_harness.h"

#include "import/import.h"

inline void checkImportedMesh(const ImportedMesh& mesh)
{
    checkFact(mesh.vertices.size() % 3 == 0 && mesh.triangles.size() % 3 == 0, "whole vertices and triangles");
    const int64_t vertexCount = int64_t(mesh.vertices.size() / 3);
    for (int corner : mesh.triangles) checkFact(corner >= 0 && corner < vertexCount, "a corner outside the vertices");
    checkFact(mesh.triangleColors.empty() || mesh.triangleColors.size() == mesh.triangles.size() / 3,
              "a colour for each triangle or none");
}
