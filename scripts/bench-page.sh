#!/usr/bin/env bash
# The exported page's figures: the example's page and how soon it shows, page sizes of a
# 100-frame movie of 100k triangles a frame and its playback rate in headless chromium
# (bench/README.md). scripts/bench-page.sh [FRAMES]
# Writes about 800 MB of movies to a temporary folder that it removes at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh normal
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
node bench/page_playback.mjs "$PWD/build/meshreel" "$work" "${1:-100}" "$PWD/build/examples/wave"
