#!/usr/bin/env bash
# The include check passes on the tree as it is, and fails, naming the file, when a reader
# is made to include the interaction folder above it, or the drawing an operating system's header.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$root/scripts/check-includes.sh" "$root/src"

cp -r "$root/src" "$work/src"
sed -i '0,/^#include "/s//#include "ui\/ui.h"\n#include "/' "$work/src/surface/text_off.cpp"
if report="$("$root/scripts/check-includes.sh" "$work/src" 2>&1)"; then
  echo "an upward include passed the check" >&2
  exit 1
fi
grep -q 'surface/text_off.cpp:[0-9]*: surface includes ui, which is not below it' <<<"$report" || {
  echo "unexpected report: $report" >&2
  exit 1
}

# nor may a folder but the platform's include the operating system's headers
cp -r "$root/src" "$work/system"
sed -i '0,/^#include </s//#include <unistd.h>\n#include </' "$work/system/render/view.cpp"
if report="$("$root/scripts/check-includes.sh" "$work/system" 2>&1)"; then
  echo "an operating system's header outside the platform folder passed the check" >&2
  exit 1
fi
grep -q 'render/view.cpp:[0-9]*:#include <unistd.h>: only src/platform includes' <<<"$report" || {
  echo "unexpected report: $report" >&2
  exit 1
}
