#!/usr/bin/env bash
# Other programs' files opened straight in the viewer, timed as a user meets them, beside the
# same frames converted to binary OFF: launch to first pixels of a 1M-triangle .vtp and of a
# 12-step .pvd of 20k triangles coloured by a point field, the 12 steps played from memory,
# and the time from a colouring key (v, M, y) to the new picture of the 1M frame. The files
# are written by ParaView's pvpython (the paraview package), the binary OFF copies by
# meshreel-import; every run starts the program afresh on a private Xvfb. Medians of --runs.
#
#   bench/other_formats.sh [--meshreel PATH] [--runs N] [--cpus LIST]
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
REPO="$(cd "$HERE/.." && pwd)"
MESHREEL="$REPO/build/meshreel"
RUNS=5
CPUS=''
while [ $# -gt 0 ]; do
  case "$1" in
    --meshreel) MESHREEL="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"; shift ;;
    --runs) RUNS="$2"; shift ;;
    --cpus) CPUS="$2"; shift ;;
    *) echo "usage: bench/other_formats.sh [--meshreel PATH] [--runs N] [--cpus LIST]" >&2; exit 2 ;;
  esac
  shift
done
IMPORTER="$(dirname "$MESHREEL")/meshreel-import"
command -v pvpython >/dev/null || { echo "pvpython is needed: apt-get install paraview" >&2; exit 2; }

TMP="$(mktemp -d)"
trap 'kill "${XVFB:-}" 2>/dev/null || true; rm -rf "$TMP"' EXIT
g++ -std=c++17 -O2 -o "$TMP/probe" "$HERE/whole_process_probe.cpp" "$HERE/window_watch.cpp" -lX11
Xvfb :97 -screen 0 1280x1024x24 >/dev/null 2>&1 &
XVFB=$!
export DISPLAY=:97
sleep 1

# A sphere of about TRIANGLES triangles a step, its temperature rising from pole to pole and
# from step to step, as .vtp files and a .pvd collection of them.
cat >"$TMP/make.py" <<'EOF'
import os, sys
from paraview.simple import *
triangles, steps, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
os.makedirs(out, exist_ok=True)
resolution = int((triangles / 2) ** 0.5)
names = []
for k in range(steps):
    sphere = Sphere(ThetaResolution=resolution, PhiResolution=resolution, Radius=1 + 0.05 * k)
    elevation = Elevation(Input=sphere, LowPoint=[0, 0, -1], HighPoint=[0, 0, 1])
    field = Calculator(Input=elevation, ResultArrayName='temperature', Function='Elevation*100+%d' % k)
    names.append('step_%d.vtp' % k)
    SaveData(os.path.join(out, names[-1]), proxy=field)
with open(os.path.join(out, 'run.pvd'), 'w') as pvd:
    pvd.write('<?xml version="1.0"?>\n<VTKFile type="Collection" version="0.1">\n<Collection>\n')
    for k, name in enumerate(names):
        pvd.write('<DataSet timestep="%g" file="%s"/>\n' % (0.1 * k, name))
    pvd.write('</Collection>\n</VTKFile>\n')
EOF
pvpython "$TMP/make.py" 1000000 1 "$TMP/big" >/dev/null 2>&1
pvpython "$TMP/make.py" 20000 12 "$TMP/series" >/dev/null 2>&1
"$IMPORTER" "$TMP/big/step_0.vtp" "$TMP/big-off" >/dev/null
"$IMPORTER" --color-by temperature "$TMP/series/run.pvd" "$TMP/series-off" >/dev/null

# Starts the viewer with ARGS and waits for its first pixels: SECONDS and WINDOW.
start() {
  local started="$EPOCHREALTIME" seen
  if [ -n "$CPUS" ]; then
    taskset -c "$CPUS" "$MESHREEL" "$@" >"$TMP/program.log" 2>&1 &
  else
    "$MESHREEL" "$@" >"$TMP/program.log" 2>&1 &
  fi
  PID=$!
  seen="$("$TMP/probe" first-pixels "$PID" "$started" meshreel 4dccff "$TMP/shot.ppm" 60)"
  read -r SECONDS_TO_PIXELS WINDOW <<<"$seen"
}

finish() {
  kill "$PID" 2>/dev/null || true
  wait "$PID" 2>/dev/null || true
}

first_pixels() {
  start "$@"
  finish
  echo "$SECONDS_TO_PIXELS"
}

playing() {
  local fps
  start "$@"
  fps="$("$TMP/probe" play "$WINDOW" 12 2)"
  finish
  echo "$fps"
}

# Seconds from KEY to a window picture unlike the one before it.
switching() {
  local key="$1" before t0
  shift
  start "$@"
  sleep 1.5
  before="$(xwd -id "$WINDOW" -silent | md5sum)"
  t0="$EPOCHREALTIME"
  xdotool key --window "$WINDOW" "$key" 2>/dev/null
  while [ "$(xwd -id "$WINDOW" -silent | md5sum)" = "$before" ]; do :; done
  echo "$EPOCHREALTIME - $t0" | bc
  finish
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

row() {
  local label="$1" unit="$2" k value
  shift 2
  value="$(for ((k = 0; k < RUNS; ++k)); do "$@"; done | median)"
  printf '| %s | %s %s |\n' "$label" "$value" "$unit"
}

echo "| row | median |"
echo "|---|---|"
row "first pixels, 1M triangles, .vtp" s first_pixels "$TMP/big/step_0.vtp"
row "first pixels, 1M triangles, binary OFF" s first_pixels "$TMP/big-off/frame_0001.off"
row "first pixels, 12 x 20k .pvd by temperature" s first_pixels --color-by temperature "$TMP/series/run.pvd"
row "first pixels, 12 x 20k binary OFF" s first_pixels "$TMP/series-off"
row "playing from memory, 12 x 20k .pvd by temperature" fps playing --color-by temperature "$TMP/series/run.pvd"
row "playing from memory, 12 x 20k binary OFF" fps playing "$TMP/series-off"
for key in v M y; do
  row "key $key to the new picture, 1M .vtp by temperature" s switching "$key" --color-by temperature \
    "$TMP/big/step_0.vtp"
done
