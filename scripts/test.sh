#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test, quickest first so the first
# failure shows early: the normal build; the same tests under AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer; the unit tests, which run the worker threads,
# and the real program reading ahead, under ThreadSanitizer; once more on a 32-bit x86 build where the
# machine can make one; last every fuzz target for 20 seconds over its corpus, so a
# regression that breaks a reader shows. Each test process starts an Xvfb of its own, so no
# display is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs="$(nproc)"

scripts/build.sh normal
ctest --preset normal -j "$jobs"

scripts/build.sh sanitize
ctest --preset sanitize -j "$jobs"

scripts/build.sh tsan
ctest --preset tsan -j "$jobs"

# 32-bit: the i386 client libraries; the X server stays the native one
i386=0
scripts/setup-i386.sh || i386=$?
if [ "$i386" -eq 0 ]; then
  scripts/build.sh i386
  ctest --preset i386 -j "$jobs"
elif [ "$i386" -ne 3 ]; then
  exit "$i386"
fi

scripts/fuzz.sh 20
