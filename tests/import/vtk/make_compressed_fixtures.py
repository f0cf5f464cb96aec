#!/usr/bin/pvpython
# Writes the LZ4- and LZMA-compressed VTK fixtures of meshreel-import with ParaView's own
# writers (Debian's paraview and python3-paraview, ParaView 5.11 on VTK 9.2): each is the
# twin of a fixture make_vtk_fixtures.py wrote, read back and written again with another
# compressor, so the tests compare the two files' surfaces and arrays.
#
#   apt-get install paraview python3-paraview   # what it runs besides the build's packages
#   pvpython --force-offscreen-rendering tests/import/vtk/make_compressed_fixtures.py tests/import/vtk
#
# Some are written in blocks of 64 bytes, so that an array spans many blocks and the last one
# is partial; VTK's own block size, 32 KiB, gives these small arrays one block each. One more,
# zeros_lzma_big_block.vtp, has no twin: 87382 points all at the origin in one LZMA block of
# 1 MiB, which LZMA shrinks more than 3000 times, further than zlib ever could.
import sys

import vtk

out = sys.argv[1] if len(sys.argv) > 1 else "."

# (twin, fixture, compressor, data mode, header words, byte order, block size or None)
FIXTURES = [
    ("polygons_appended.vtp", "polygons_appended_lz4.vtp", "LZ4", "appended", "UInt64", "LittleEndian", None),
    ("polygons_appended.vtp", "polygons_base64_lzma.vtp", "LZMA", "binary", "UInt64", "LittleEndian", None),
    ("polygons_appended.vtp", "polygons_appended_lzma_blocks_u32.vtp", "LZMA", "appended", "UInt32",
     "LittleEndian", 64),
    ("polygons_appended.vtp", "polygons_base64_lz4_blocks_big.vtp", "LZ4", "binary", "UInt64", "BigEndian", 64),
    ("tetrahedra_base64.vtu", "tetrahedra_appended_lz4_blocks.vtu", "LZ4", "appended", "UInt64", "LittleEndian",
     64),
    ("mixed_appended_zlib.vtu", "mixed_base64_lzma.vtu", "LZMA", "binary", "UInt32", "LittleEndian", None),
]


def read_twin(name):
    reader = vtk.vtkXMLPolyDataReader() if name.endswith(".vtp") else vtk.vtkXMLUnstructuredGridReader()
    reader.SetFileName(f"{out}/{name}")
    reader.Update()
    return reader.GetOutput()


def write(data, name, compressor, mode, header, order, block_size):
    writer = vtk.vtkXMLPolyDataWriter() if name.endswith(".vtp") else vtk.vtkXMLUnstructuredGridWriter()
    writer.SetFileName(f"{out}/{name}")
    writer.SetInputData(data)
    {"binary": writer.SetDataModeToBinary, "appended": writer.SetDataModeToAppended}[mode]()
    if mode == "appended":
        writer.EncodeAppendedDataOff()  # raw bytes after the underscore
    {"LZ4": writer.SetCompressorTypeToLZ4, "LZMA": writer.SetCompressorTypeToLZMA}[compressor]()
    writer.SetHeaderTypeToUInt64() if header == "UInt64" else writer.SetHeaderTypeToUInt32()
    writer.SetByteOrderToBigEndian() if order == "BigEndian" else writer.SetByteOrderToLittleEndian()
    if block_size:
        writer.SetBlockSize(block_size)
    if writer.Write() != 1:
        sys.exit(f"{name} was not written")


def summary(data):
    """What VTK's reader reads back: the counts and each array's range, to check by eye."""
    arrays = []
    for where, fields in (("point", data.GetPointData()), ("cell", data.GetCellData())):
        for k in range(fields.GetNumberOfArrays()):
            array = fields.GetArray(k)
            arrays.append(f"{where} {array.GetName()} {array.GetRange(-1)}")
    return f"{data.GetNumberOfPoints()} points, {data.GetNumberOfCells()} cells; " + "; ".join(arrays)


def zero_points():
    points = vtk.vtkPoints()
    points.SetNumberOfPoints(87382)
    for k in range(87382):
        points.SetPoint(k, 0, 0, 0)
    data = vtk.vtkPolyData()
    data.SetPoints(points)
    return data


for twin, name, compressor, mode, header, order, block_size in FIXTURES:
    data = read_twin(twin)
    write(data, name, compressor, mode, header, order, block_size)
    written = summary(read_twin(name))
    if written != summary(data):
        sys.exit(f"{name} reads back as {written}, not as {twin}: {summary(data)}")
    print(f"{name}: {written}")

write(zero_points(), "zeros_lzma_big_block.vtp", "LZMA", "appended", "UInt64", "LittleEndian", 1 << 20)
print(f"zeros_lzma_big_block.vtp: {summary(read_twin('zeros_lzma_big_block.vtp'))}")
