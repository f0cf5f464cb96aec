#!/usr/bin/env bash
# Makes the README's pictures from the real program's window on a private Xvfb, captured with
# xwd and converted with netpbm: docs/screenshot.png, the example movie halted halfway, and
# docs/legend.png, a field-coloured movie with its legend: a VTK series written by
# python3-vtk9 (a torus with a temperature wave running round it, .vtp files and a .pvd
# collection), converted with meshreel-import --color-by, its fourth frame shown.
# Run by hand after a change to how the program looks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh netpbm python3-vtk9
scripts/build.sh normal

work="$(mktemp -d)"
pids=()
cleanup() {
  [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to file descriptor 3
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
until [ -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

build/meshreel build/examples/wave >/dev/null 2>&1 &
pids+=($!)
window="$(xdotool search --sync --name '^meshreel, frame' | head -n 1)"

# Halt the movie ("S"), then press the slider halfway along its track (it runs from 10 % to
# 95 % of the 400-pixel width, in the bottom 20 pixels), and wait for that frame's title.
frames="$(find build/examples/wave -maxdepth 1 -iname '*.off*' | wc -l)"
xdotool mousemove --window "$window" 200 200 key S
xdotool mousemove --window "$window" 210 395 click 1
xdotool search --sync --name "^meshreel, frame $(printf %04d $((frames / 2 + 1))) " >/dev/null
sleep 1  # the title is set before the frame is drawn; give the drawing time to finish

mkdir -p docs
xwd -silent -nobdrs -id "$window" | xwdtopnm -quiet | pnmtopng -quiet >docs/screenshot.png
echo "Wrote docs/screenshot.png"
kill "${pids[-1]}"
unset 'pids[-1]'

/usr/bin/python3 - "$work/series" <<'PYTHON'
import math, os, sys
import vtk
folder = sys.argv[1]
os.makedirs(folder)
torus = vtk.vtkParametricTorus()
torus.SetRingRadius(1.0)
torus.SetCrossSectionRadius(0.4)
source = vtk.vtkParametricFunctionSource()
source.SetParametricFunction(torus)
source.SetUResolution(96)
source.SetVResolution(32)
source.Update()
steps = []
for step in range(12):
    time = step * 0.1
    surface = vtk.vtkPolyData()
    surface.DeepCopy(source.GetOutput())
    temperature = vtk.vtkFloatArray()
    temperature.SetName("temperature")
    for k in range(surface.GetNumberOfPoints()):
        x, y, z = surface.GetPoint(k)
        temperature.InsertNextValue(300 + 40 * math.sin(math.atan2(y, x) * 2 - time * 5) + 30 * z)
    surface.GetPointData().SetScalars(temperature)
    # tilted towards the viewer, who looks along the x axis with z up
    tilt = vtk.vtkTransform()
    tilt.RotateY(-55)
    tilted = vtk.vtkTransformPolyDataFilter()
    tilted.SetTransform(tilt)
    tilted.SetInputData(surface)
    writer = vtk.vtkXMLPolyDataWriter()
    writer.SetFileName(f"{folder}/torus_{step}.vtp")
    writer.SetInputConnection(tilted.GetOutputPort())
    writer.Write()
    steps.append(f'    <DataSet timestep="{time:g}" part="0" file="torus_{step}.vtp"/>\n')
with open(f"{folder}/torus.pvd", "w") as pvd:
    pvd.write('<?xml version="1.0"?>\n<VTKFile type="Collection" version="0.1">\n  <Collection>\n')
    pvd.writelines(steps)
    pvd.write("  </Collection>\n</VTKFile>\n")
PYTHON
build/meshreel-import --color-by temperature "$work/series/torus.pvd" "$work/movie" >/dev/null
build/meshreel "$work/movie/frame_0004.off" >/dev/null 2>&1 &
pids+=($!)
window="$(xdotool search --sync --name '^meshreel, frame' | head -n 1)"
sleep 1  # the window is mapped before its first frame is drawn
xwd -silent -nobdrs -id "$window" | xwdtopnm -quiet | pnmtopng -quiet >docs/legend.png
echo "Wrote docs/legend.png"
