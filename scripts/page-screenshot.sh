#!/usr/bin/env bash
# Makes docs/page-in-chromium.png: the example movie's exported page in headless chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh normal
node scripts/page_screenshot.mjs build/meshreel build/examples/wave docs/page-in-chromium.png
