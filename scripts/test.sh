#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the normal build, and the same
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer. Each test process starts
# an Xvfb of its own, so no display is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs="$(nproc)"

# every fuzz target for 20 seconds over its corpus, so a regression that breaks a reader shows
scripts/fuzz.sh 20

scripts/build.sh build
(cd build && ctest --output-on-failure -j "$jobs")

scripts/build.sh build-sanitize -DMESHREEL_SANITIZE=ON
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$jobs")
