#!/usr/bin/python3
# Writes the VTK test fixtures of meshreel-import with VTK's own writers (Debian's
# python3-vtk9, VTK 9.1), and beside the volume grids the boundary surface VTK's geometry
# filter finds: its facet count, its triangle count and its area.
#
#   scripts/setup.sh python3-vtk9 meshlab   # what it runs besides the build's packages
#   /usr/bin/python3 tests/import/vtk/make_vtk_fixtures.py tests/import/vtk
#
# Only the collections are written by this script itself (series.pvd, and series.vtp.series as
# ParaView's and OpenFOAM's file series), as VTK has no writer of them; their entries are
# listed out of time order on purpose.
#
# sphere_quality.ply, a PLY file with a vertex property other than colour, is MeshLab's:
# meshlabserver (Debian's meshlab, under xvfb-run) computes the mean curvature of VTK's
# sphere as each vertex's `quality` and writes it as binary PLY.
import math
import os
import subprocess
import sys
import tempfile

import vtk

out = sys.argv[1] if len(sys.argv) > 1 else "."


def polygon_surface():
    """A unit square cut in a quad and two triangles, a triangle strip beside it, a line and
    a vertex; a point scalar `temperature` (one NaN in the NaN variant), a cell vector
    `velocity` and a cell scalar `pressure`."""
    points = vtk.vtkPoints()
    for p in [(0, 0, 0), (0.5, 0, 0), (0.5, 1, 0), (0, 1, 0), (1, 0, 0), (1, 1, 0),
              (1.5, 0, 0), (1.5, 1, 0), (2, 0, 0), (2, 1, 0)]:
        points.InsertNextPoint(p)
    polys = vtk.vtkCellArray()
    for cell in [(0, 1, 2, 3), (1, 4, 5), (1, 5, 2)]:
        polys.InsertNextCell(len(cell), cell)
    strips = vtk.vtkCellArray()
    strips.InsertNextCell(4, (6, 7, 8, 9))
    lines = vtk.vtkCellArray()
    lines.InsertNextCell(2, (0, 6))
    verts = vtk.vtkCellArray()
    verts.InsertNextCell(1, (9,))
    data = vtk.vtkPolyData()
    data.SetPoints(points)
    data.SetPolys(polys)
    data.SetStrips(strips)
    data.SetLines(lines)
    data.SetVerts(verts)
    temperature = vtk.vtkFloatArray()
    temperature.SetName("temperature")
    for k in range(10):
        temperature.InsertNextValue(10.0 * k)
    data.GetPointData().SetScalars(temperature)
    # cells are numbered verts, lines, polys, strips, as VTK orders them
    velocity = vtk.vtkDoubleArray()
    velocity.SetName("velocity")
    velocity.SetNumberOfComponents(3)
    for k in range(data.GetNumberOfCells()):
        velocity.InsertNextTuple3(3.0 * k, 4.0 * k, 0)
    data.GetCellData().SetVectors(velocity)
    pressure = vtk.vtkDoubleArray()
    pressure.SetName("pressure")
    for k in range(data.GetNumberOfCells()):
        pressure.InsertNextValue(1.5 * k - 2)
    data.GetCellData().AddArray(pressure)
    return data


def write_legacy(data, name, binary, version=None):
    writer = vtk.vtkPolyDataWriter() if isinstance(data, vtk.vtkPolyData) else vtk.vtkUnstructuredGridWriter()
    writer.SetFileName(f"{out}/{name}")
    writer.SetInputData(data)
    if binary:
        writer.SetFileTypeToBinary()
    else:
        writer.SetFileTypeToASCII()
    if version == 4.2:
        writer.SetFileVersion(42)
    writer.Write()


def write_xml(data, name, mode, compressed, header64=True, big_endian=False):
    writer = vtk.vtkXMLPolyDataWriter() if isinstance(data, vtk.vtkPolyData) else vtk.vtkXMLUnstructuredGridWriter()
    writer.SetFileName(f"{out}/{name}")
    writer.SetInputData(data)
    {"ascii": writer.SetDataModeToAscii, "binary": writer.SetDataModeToBinary,
     "appended": writer.SetDataModeToAppended}[mode]()
    if mode == "appended":
        writer.EncodeAppendedDataOff()  # raw bytes after the underscore
    if compressed:
        writer.SetCompressorTypeToZLib()
    else:
        writer.SetCompressorTypeToNone()
    writer.SetHeaderTypeToUInt64() if header64 else writer.SetHeaderTypeToUInt32()
    writer.SetByteOrderToBigEndian() if big_endian else writer.SetByteOrderToLittleEndian()
    writer.Write()


def tetrahedra_grid():
    """A 3 x 2 x 2 block of hexahedra cut into tetrahedra (vtkDataSetTriangleFilter), with a
    point scalar `height`."""
    image = vtk.vtkImageData()
    image.SetDimensions(4, 3, 3)
    image.SetSpacing(0.5, 0.5, 0.25)
    tets = vtk.vtkDataSetTriangleFilter()
    tets.SetInputData(image)
    tets.Update()
    grid = tets.GetOutput()
    height = vtk.vtkFloatArray()
    height.SetName("height")
    for k in range(grid.GetNumberOfPoints()):
        height.InsertNextValue(grid.GetPoint(k)[2])
    grid.GetPointData().AddArray(height)
    return grid


def mixed_grid():
    """Two hexahedra, a wedge and a pyramid on them, a tetrahedron, a free quad and a free
    triangle, and a line: the volume cells' boundary and the surface cells as they are."""
    points = vtk.vtkPoints()
    coords = [(0, 0, 0), (1, 0, 0), (2, 0, 0), (0, 1, 0), (1, 1, 0), (2, 1, 0),
              (0, 0, 1), (1, 0, 1), (2, 0, 1), (0, 1, 1), (1, 1, 1), (2, 1, 1),
              (0.5, 0.5, 2), (1.5, 0, 2), (1.5, 1, 2),
              (3, 0, 0), (4, 0, 0), (3, 1, 0), (3, 0, 1),
              (5, 0, 0), (6, 0, 0), (6, 1, 0), (5, 1, 0), (7, 0, 0), (7, 1, 0)]
    for p in coords:
        points.InsertNextPoint(p)
    grid = vtk.vtkUnstructuredGrid()
    grid.SetPoints(points)
    grid.InsertNextCell(vtk.VTK_HEXAHEDRON, 8, (0, 1, 4, 3, 6, 7, 10, 9))
    grid.InsertNextCell(vtk.VTK_HEXAHEDRON, 8, (1, 2, 5, 4, 7, 8, 11, 10))
    grid.InsertNextCell(vtk.VTK_PYRAMID, 5, (6, 7, 10, 9, 12))
    grid.InsertNextCell(vtk.VTK_WEDGE, 6, (7, 8, 13, 10, 11, 14))
    grid.InsertNextCell(vtk.VTK_TETRA, 4, (15, 16, 17, 18))
    grid.InsertNextCell(vtk.VTK_QUAD, 4, (19, 20, 21, 22))
    grid.InsertNextCell(vtk.VTK_TRIANGLE, 3, (20, 23, 24))
    grid.InsertNextCell(vtk.VTK_LINE, 2, (0, 19))
    cell_id = vtk.vtkIntArray()
    cell_id.SetName("cell_id")
    for k in range(grid.GetNumberOfCells()):
        cell_id.InsertNextValue(k)
    grid.GetCellData().AddArray(cell_id)
    return grid


def boundary_figures(grid, name):
    """What VTK itself makes of the grid's surface, written beside the fixture."""
    surface = vtk.vtkGeometryFilter()
    surface.SetInputData(grid)
    surface.Update()
    polys = surface.GetOutput().GetNumberOfPolys()
    triangles = vtk.vtkTriangleFilter()
    triangles.SetInputConnection(surface.GetOutputPort())
    triangles.PassVertsOff()
    triangles.PassLinesOff()
    triangles.Update()
    mass = vtk.vtkMassProperties()
    mass.SetInputConnection(triangles.GetOutputPort())
    mass.Update()
    with open(f"{out}/{name}.surface", "w") as figures:
        figures.write("# vtkGeometryFilter's surface polygons, vtkTriangleFilter's triangles, vtkMassProperties' area\n")
        figures.write(f"{polys} {triangles.GetOutput().GetNumberOfPolys()} {mass.GetSurfaceArea():.9g}\n")


surface = polygon_surface()
write_legacy(surface, "polygons_ascii.vtk", binary=False)
write_legacy(surface, "polygons_binary.vtk", binary=True)
write_legacy(surface, "polygons_v42.vtk", binary=True, version=4.2)
write_xml(surface, "polygons_ascii.vtp", "ascii", compressed=False)
write_xml(surface, "polygons_base64.vtp", "binary", compressed=False)
write_xml(surface, "polygons_base64_zlib.vtp", "binary", compressed=True)
write_xml(surface, "polygons_appended.vtp", "appended", compressed=False)
write_xml(surface, "polygons_appended_zlib.vtp", "appended", compressed=True)
write_xml(surface, "polygons_appended_zlib_u32.vtp", "appended", compressed=True, header64=False)
write_xml(surface, "polygons_appended_big.vtp", "appended", compressed=True, big_endian=True)
write_xml(surface, "polygons_base64_big_u32.vtp", "binary", compressed=False, header64=False, big_endian=True)

with_nan = polygon_surface()
with_nan.GetPointData().GetArray("temperature").SetValue(9, math.nan)
write_xml(with_nan, "polygons_nan.vtp", "appended", compressed=True)

tets = tetrahedra_grid()
write_legacy(tets, "tetrahedra_ascii.vtk", binary=False)
write_legacy(tets, "tetrahedra_binary.vtk", binary=True)
write_legacy(tets, "tetrahedra_v42.vtk", binary=False, version=4.2)
write_xml(tets, "tetrahedra_appended_zlib.vtu", "appended", compressed=True)
write_xml(tets, "tetrahedra_base64.vtu", "binary", compressed=False)
boundary_figures(tets, "tetrahedra")

def write_parallel(data, extract, writer, name, pieces, ghost_level):
    """The data cut into pieces by VTK's own piece filter, as a parallel run writes them."""
    cut = extract()
    cut.SetInputData(data)
    writer.SetInputConnection(cut.GetOutputPort())
    writer.SetFileName(f"{out}/{name}")
    writer.SetNumberOfPieces(pieces)
    writer.SetStartPiece(0)
    writer.SetEndPiece(pieces - 1)
    writer.SetGhostLevel(ghost_level)
    writer.SetCompressorTypeToZLib()
    writer.Write()


# the block of tetrahedra in three pieces with a layer of ghost cells each, and the surface in
# two pieces without
write_parallel(tets, vtk.vtkExtractUnstructuredGridPiece, vtk.vtkXMLPUnstructuredGridWriter(),
               "tetrahedra_parallel.pvtu", 3, 1)
write_parallel(surface, vtk.vtkExtractPolyDataPiece, vtk.vtkXMLPPolyDataWriter(), "polygons_parallel.pvtp", 2, 0)

mixed = mixed_grid()
write_legacy(mixed, "mixed_binary.vtk", binary=True)
write_xml(mixed, "mixed_appended_zlib.vtu", "appended", compressed=True)
boundary_figures(mixed, "mixed")

# one quadratic tetrahedron: its corners, then its mid-edge points
quadratic = vtk.vtkUnstructuredGrid()
quadratic_points = vtk.vtkPoints()
corners = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]
edges = [(0, 1), (1, 2), (2, 0), (0, 3), (1, 3), (2, 3)]
for p in corners + [tuple((corners[a][k] + corners[b][k]) / 2 for k in range(3)) for a, b in edges]:
    quadratic_points.InsertNextPoint(p)
quadratic.SetPoints(quadratic_points)
quadratic.InsertNextCell(vtk.VTK_QUADRATIC_TETRA, 10, tuple(range(10)))
write_xml(quadratic, "quadratic_tetra.vtu", "ascii", compressed=False)

# a series of three steps, the surface raised by its time
for step, time in enumerate([0.0, 0.25, 0.5]):
    moved = polygon_surface()
    for k in range(moved.GetNumberOfPoints()):
        x, y, z = moved.GetPoint(k)
        moved.GetPoints().SetPoint(k, x, y, time)
    write_xml(moved, f"series_{step}.vtp", "appended", compressed=True)
with open(f"{out}/series.pvd", "w") as pvd:
    pvd.write('<?xml version="1.0"?>\n<VTKFile type="Collection" version="0.1" byte_order="LittleEndian">\n'
              '  <Collection>\n'
              '    <DataSet timestep="0.5" group="" part="0" file="series_2.vtp"/>\n'
              '    <DataSet timestep="0" group="" part="0" file="series_0.vtp"/>\n'
              '    <DataSet timestep="0.25" group="" part="0" file="series_1.vtp"/>\n'
              '  </Collection>\n</VTKFile>\n')

# MeshLab's curvature as vertex quality
CURVATURE_SCRIPT = """<!DOCTYPE FilterScript>
<FilterScript>
 <filter name="Discrete Curvatures">
  <Param type="RichEnum" value="0" name="CurvatureType" enum_val0="Mean Curvature" enum_val1="Gaussian Curvature"
   enum_val2="RMS Curvature" enum_val3="ABS Curvature" enum_cardinality="4"/>
 </filter>
</FilterScript>
"""
with tempfile.TemporaryDirectory() as work:
    sphere = vtk.vtkSphereSource()
    sphere.SetThetaResolution(16)
    sphere.SetPhiResolution(8)
    sphere.Update()
    ply = vtk.vtkPLYWriter()
    ply.SetFileName(f"{work}/sphere.ply")
    ply.SetInputData(sphere.GetOutput())
    ply.Write()
    with open(f"{work}/curvature.mlx", "w") as script:
        script.write(CURVATURE_SCRIPT)
    subprocess.run(["xvfb-run", "-a", "meshlabserver", "-i", f"{work}/sphere.ply", "-o",
                    os.path.abspath(f"{out}/sphere_quality.ply"), "-m", "vq", "-s", f"{work}/curvature.mlx"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
with open(f"{out}/series.vtp.series", "w") as series:
    series.write('{\n  "file-series-version" : "1.0",\n  "files" : [\n'
                 '    { "name" : "series_2.vtp", "time" : 0.5 },\n'
                 '    { "name" : "series_0.vtp", "time" : 0 },\n'
                 '    { "name" : "series_1.vtp", "time" : 0.25 }\n'
                 '  ]\n}\n')
