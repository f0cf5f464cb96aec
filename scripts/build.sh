#!/usr/bin/env bash
# Configures and builds one build tree from its preset in CMakePresets.json:
# scripts/build.sh PRESET [cmake options...], PRESET one of normal, sanitize, i386, fuzz,
# bench, package. A tree's directory names its preset too: build is normal, build-X is X.
# The configure output is kept back unless configuring fails.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1#build-}"
[ "$preset" = build ] && preset=normal
shift

# a tree configured with another generator (Unix Makefiles, before the presets named Ninja)
# is configured afresh, as CMake refuses to change a tree's generator
tree="build"
[ "$preset" = normal ] || tree="build-$preset"
if grep -qs '^CMAKE_GENERATOR:INTERNAL=' "$tree/CMakeCache.txt" &&
   ! grep -qs '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$tree/CMakeCache.txt"; then
  rm -rf "$tree/CMakeCache.txt" "$tree/CMakeFiles"
fi

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! cmake --preset "$preset" "$@" >"$log" 2>&1; then
  cat "$log" >&2
  echo "Configuring the $preset tree failed" >&2
  exit 1
fi
cmake --build --preset "$preset" -j "$(nproc)"
