#!/usr/bin/env bash
# Installs what is missing, builds meshreel with its example movie and opens the movie.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh normal
exec build/meshreel "$@" build/examples/wave
