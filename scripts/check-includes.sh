#!/usr/bin/env bash
# Fails when a file includes a header of a folder above its own, or an operating system's
# header outside src/platform: scripts/check-includes.sh [SRC]
# Each folder may include itself and the folders listed for it, which all lie below it.
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"

declare -A below=(
  [platform]=""
  [core]=""
  [surface]="readers core platform"
  [cache]="surface core platform"
  [render]="cache surface core platform"
  [ui]="render cache surface core platform"
  [export]="render cache surface core platform"
  [readers]="core platform"
  [import]="readers core platform"
  [app]="export ui render cache surface core platform"
)

# POSIX and Linux headers, which a port replaces with its own
system_headers='sys/[a-z_]+\.h|(unistd|fcntl|dirent|glob|malloc|sched|signal|strings|pthread|time|poll|spawn|termios|dlfcn|errno)\.h'

status=0
for dir in "$src"/*/; do
  folder="$(basename "$dir")"
  if [ -z "${below[$folder]+known}" ]; then
    echo "$folder: a folder the include check does not know; give it its place in scripts/check-includes.sh" >&2
    status=1
    continue
  fi
  allowed=" $folder ${below[$folder]} "
  while IFS=: read -r file line text; do
    included="$(sed -E 's/^#include "([^/"]+)\/.*/\1/' <<<"$text")"
    if [[ "$allowed" != *" $included "* ]]; then
      echo "$file:$line: $folder includes $included, which is not below it: $text" >&2
      status=1
    fi
  done < <(grep -d skip -HnE '^#include "[^/"]+/' "$dir"* || true)
  [ "$folder" = platform ] && continue
  while IFS= read -r found; do
    echo "$found: only src/platform includes the operating system's headers" >&2
    status=1
  done < <(grep -d skip -HnE "^#include <($system_headers)>" "$dir"* || true)
done
exit "$status"
