#!/usr/bin/env bash
# Installs what is missing, builds meshreel and opens it on the bundled example movie.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
exec build/meshreel "$@" examples/wave
