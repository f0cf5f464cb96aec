// The facts every mesh of the importer's readers must show, as read and once triangulated,
// for their fuzz targets.
#pragma once

#include "fuzz_harness.h"

#include "import/import.h"

inline void checkReadMesh(const ImportedMesh& mesh)
{
    checkFact(mesh.vertexColors.empty() || mesh.vertexColors.size() == mesh.vertices.size() / 3,
              "a colour for each vertex or none");
    checkFact(mesh.faceColors.empty() || mesh.faceColors.size() == mesh.faceEnds.size(),
              "a colour for each face or none");
}

inline void checkImportedMesh(const ImportedMesh& mesh)
{
    checkFact(mesh.vertices.size() % 3 == 0 && mesh.triangles.size() % 3 == 0, "whole vertices and triangles");
    const int64_t vertexCount = int64_t(mesh.vertices.size() / 3);
    for (int corner : mesh.triangles) checkFact(corner >= 0 && corner < vertexCount, "a corner outside the vertices");
    checkFact(mesh.triangleColors.empty() || mesh.triangleColors.size() == mesh.triangles.size() / 3,
              "a colour for each triangle or none");
}
