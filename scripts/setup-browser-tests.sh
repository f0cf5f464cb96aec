#!/usr/bin/env bash
# Installs what the tests of the exported page need: chromium, node and a font from Debian
# where missing, and the npm packages pinned in tests/browser/package-lock.json (npm ci),
# unless they are installed from that very lock already.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh chromium nodejs fonts-dejavu-core
# Debian's node comes without npm; a node of another origin may bring its own
command -v npm >/dev/null || scripts/install-packages.sh npm

lock=tests/browser/package-lock.json
stamp=tests/browser/node_modules/.meshreel-installed-lock
if [ -f "$stamp" ] && cmp -s "$lock" "$stamp"; then
  exit 0
fi
(cd tests/browser && npm ci --no-audit --no-fund --loglevel=error)
cp "$lock" "$stamp"
