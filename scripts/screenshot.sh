#!/usr/bin/env bash
# Makes docs/screenshot.png, the README's picture: the example movie halted halfway, in the
# real program's window on a private Xvfb, captured with xwd and converted with netpbm.
# Run by hand after a change to how the program looks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh netpbm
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
