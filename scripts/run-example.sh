#!/usr/bin/env bash
# Installs what is missing, builds meshreel with its example movie and opens the movie; on a
# machine without a display it says so and exports the movie to a video file instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh normal
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  video=build/examples/wave.mp4
  echo "No display to open the window on: exporting the example movie to a video instead."
  build/meshreel "$@" --export "$video" --size 720 build/examples/wave
  echo "The example movie is in $PWD/$video"
  exit 0
fi
exec build/meshreel "$@" build/examples/wave
