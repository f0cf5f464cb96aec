#!/usr/bin/env bash
# Makes docs/page-in-chromium.png: the example movie's exported page in headless chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh normal
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
build/meshreel --export "$work/wave.html" build/examples/wave
node scripts/page_screenshot.mjs "$work/wave.html" docs/page-in-chromium.png
