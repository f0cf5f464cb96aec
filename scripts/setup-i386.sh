#!/usr/bin/env bash
# Installs what the 32-bit x86 build needs: the compiler's 32-bit libraries and the i386
# client libraries of GLUT, OpenGL, Mesa and GoogleTest, beside the native ones.
# Exits 0 when the machine is ready, 3 (after saying why) when this machine cannot build or
# run 32-bit x86 programs, and with apt's failure otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

cannot() {
  echo "32-bit build skipped: $*"
  exit 3
}

command -v dpkg >/dev/null && command -v apt-get >/dev/null || cannot "no dpkg and apt-get on this machine"
[ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null || cannot "not root and no sudo"

client=(freeglut3-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libgtest-dev libpng-dev zlib1g-dev)
case "$(dpkg --print-architecture)" in
  amd64)
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    # multiarch: i386 packages install beside the amd64 ones; apt keeps the versions of
    # packages shared by both equal, upgrading the amd64 ones if it must, never removing them
    dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
    packages=(g++-multilib "${client[@]/%/:i386}")
    ;;
  i386)
    packages=("${client[@]}")
    ;;
  *)
    cannot "this $(dpkg --print-architecture) machine runs no 32-bit x86 programs"
    ;;
esac
exec scripts/install-packages.sh "${packages[@]}"
