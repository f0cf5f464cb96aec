#!/usr/bin/env bash
# Installs the Debian packages meshreel needs to build and test, and any named as arguments,
# skipping those present, then what the tests of the exported page need from npm.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  freeglut3-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  libgtest-dev libbenchmark-dev
  libopenmesh-dev libtinyobjloader-dev libcli11-dev libpugixml-dev libdeflate-dev nlohmann-json3-dev
  liblz4-dev liblzma-dev
  clang
  xvfb xdotool x11-apps x11-utils
  groff-base
  libpng-dev zlib1g-dev ffmpeg
  "$@"
)

"$(dirname "$0")/install-packages.sh" "${packages[@]}"
exec "$(dirname "$0")/setup-browser-tests.sh"
