#!/usr/bin/env bash
# Installs the Debian packages meshreel needs to build and test, and any named as arguments,
# skipping those present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  freeglut3-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  libgtest-dev libbenchmark-dev
  libopenmesh-dev libtinyobjloader-dev libcli11-dev
  clang
  xvfb xdotool x11-apps x11-utils
  groff-base
  libpng-dev ffmpeg
  "$@"
)

exec "$(dirname "$0")/install-packages.sh" "${packages[@]}"
