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

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! cmake --preset "$preset" "$@" >"$log" 2>&1; then
  cat "$log" >&2
  echo "Configuring the $preset tree failed" >&2
  exit 1
fi
cmake --build --preset "$preset" -j "$(nproc)"
