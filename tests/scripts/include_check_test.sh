#!/usr/bin/env bash
# The include check passes on the tree as it is, and fails, naming the file, when a reader
# is made to include the interaction folder above it, or the drawing an operating system's header.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$root/scripts/check-includes.sh" "$root/src"

# A copy of the tree with FILE changed by the sed script EDIT must fail the check with a
# report matching PATTERN: planted NAME FILE EDIT PATTERN
planted() {
  local name="$1" file="$2" edit="$3" pattern="$4" report
  cp -r "$root/src" "$work/$name"
  sed -i "$edit" "$work/$name/$file"
  if report="$("$root/scripts/check-includes.sh" "$work/$name" 2>&1)"; then
    echo "$name passed the check" >&2
    exit 1
  fi
  grep -q "$pattern" <<<"$report" || {
    echo "unexpected report: $report" >&2
    exit 1
  }
}

planted "an upward include" surface/text_off.cpp '0,/^#include "/s//#include "ui\/ui.h"\n#include "/' \
  'surface/text_off.cpp:[0-9]*: surface includes ui, which is not below it'
planted "a system header outside the platform folder" render/view.cpp '0,/^#include </s//#include <unistd.h>\n#include </' \
  'render/view.cpp:[0-9]*:#include <unistd.h>: only src/platform includes'
