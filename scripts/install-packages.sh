#!/usr/bin/env bash
# Installs the named Debian packages that are not installed yet: scripts/install-packages.sh PACKAGE...
# A name may carry an architecture, as in freeglut3-dev:i386.
set -euo pipefail

missing=()
for package in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
# never pay for a package with another: an i386 library that cannot stand at the amd64 one's
# version, say, would have apt remove the amd64 one and whatever needs it
removals="$($sudo apt-get install -s --no-install-recommends "${missing[@]}" | grep '^Remv ' || true)"
if [ -n "$removals" ]; then
  echo "Not installing ${missing[*]}: apt would remove packages:" >&2
  echo "$removals" >&2
  exit 1
fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
