#!/usr/bin/env bash
# Makes the README's two pictures of antialiasing: frame 5 of the example movie exported at
# 1080 pixels without and with --antialias 3, the same corner cut out of each and enlarged
# three times with plain pixel copies, so each exported pixel shows as a 3 x 3 square.
# Run from the repository after scripts/build.sh normal: docs/antialias/make-pictures.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for n in 1 3; do
  build/meshreel --export "$work/aa$n-%d.png" --size 1080 --frames 5:5 --antialias "$n" build/examples/wave >/dev/null 2>&1
done
convert "$work/aa1-5.png" -crop 200x150+330+260 -filter point -resize 300% docs/antialias/off.png
convert "$work/aa3-5.png" -crop 200x150+330+260 -filter point -resize 300% docs/antialias/on.png
