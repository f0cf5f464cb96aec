#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the normal build, the same tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, and once more on a 32-bit x86
# build where the machine can make one. Each test process starts an Xvfb of its own, so no
# display is needed.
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

# 32-bit: the i386 client libraries; the X server stays the native one
i386=0
scripts/setup-i386.sh || i386=$?
if [ "$i386" -eq 0 ]; then
  scripts/build.sh build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake
  (cd build-i386 && ctest --output-on-failure -j "$jobs")
elif [ "$i386" -ne 3 ]; then
  exit "$i386"
fi
