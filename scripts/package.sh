#!/usr/bin/env bash
# Builds the Debian package build-package/meshreel_VERSION_ARCH.deb: the program and its
# manual page under /usr, with its run-time dependencies declared.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh package
cpack --preset package
