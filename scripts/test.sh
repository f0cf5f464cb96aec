#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test, quickest first so the first
# failure shows early: the normal build; the same tests under AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer; the unit tests, which run the worker threads,
# and the real programs' threads (reading ahead, the PNG encoders, the page export's loads, the
# importer's workers and its stop watcher) under ThreadSanitizer; once more on a 32-bit x86 build
# where the machine can make one; last the fuzz targets over their seeds, then each fuzzed for
# 20 seconds over its corpus, so a regression that breaks a reader shows. Each tree after the
# first builds while the tests of the one before run, as those mostly wait for windows.
#
# scripts/test.sh --quick builds and tests the normal tree alone, for the edit-run loop.
#
# Each step prints one line with its time, a test run its closing line too. What the steps
# print goes to build-logs/STEP.log, shown when the step fails.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 100 ;;
esac

logs="$PWD/build-logs"
rm -rf "$logs"
mkdir -p "$logs"
jobs="$(nproc)"
started=$SECONDS
build_pid=""

# step NAME COMMAND...: runs the command with its output in the log NAME, and prints NAME and
# the seconds it took; on failure the log, and the script ends with the command's status.
step() {
  local name="$1" begun=$SECONDS status=0
  shift
  "$@" >"$logs/${name// /-}.log" 2>&1 || status=$?
  report "$name" "$begun" "$status"
}

# report NAME BEGUN STATUS: the step's line; on failure its log, and the end of the script.
report() {
  local name="$1" begun="$2" status="$3" closing=""
  # a test run's closing lines: how many passed, and in how long
  closing="$(grep -E '^([0-9]+% tests passed|Total Test time)|^[a-z_]+_fuzz: ' "$logs/${name// /-}.log" |
    sed -E 's/Total Test time \(real\) = +/in /' | paste -sd ' ' || true)"
  printf '%-16s %4d s  %s\n' "$name" $((SECONDS - begun)) "$closing"
  [ "$status" -eq 0 ] && return 0
  echo "---- $name failed (exit $status); its log, $logs/${name// /-}.log, without the passed tests:" >&2
  grep -vE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$|^ +Start +[0-9]+: ' "$logs/${name// /-}.log" >&2 || true
  # a tree building beside the failed step is let finish, so that no build outlives the script
  if [ -n "$build_pid" ]; then wait "$build_pid" 2>/dev/null || true; fi
  exit "$status"
}

# build PRESET in the background, nice so that the tests beside it keep their pace; `built`
# waits for it and prints its line.
build() {
  build_name="$1 build"
  build_begun=$SECONDS
  nice -n 10 scripts/build.sh "$1" >"$logs/${build_name// /-}.log" 2>&1 &
  build_pid=$!
}
built() {
  local status=0
  wait "$build_pid" || status=$?
  build_pid=""
  report "$build_name" "$build_begun" "$status"
}

run_tests() {
  step "$1 tests" ctest --preset "$1" -j "$jobs" --timeout 300
}

# the 32-bit libraries; status 3 when this machine makes no 32-bit build, which is said
i386_ready() {
  local begun=$SECONDS status=0
  scripts/setup-i386.sh >"$logs/i386-setup.log" 2>&1 || status=$?
  if [ "$status" -eq 3 ]; then
    sed -n 's/^32-bit build skipped: /i386 skipped: /p' "$logs/i386-setup.log"
    return 3
  fi
  report "i386 setup" "$begun" "$status"
}

if [ "$quick" -eq 1 ]; then
  step setup scripts/setup.sh
  step "normal build" scripts/build.sh normal
  run_tests normal
  printf '%-16s %4d s\n' total $((SECONDS - started))
  exit 0
fi

# every installation first, so that no build runs beside apt
step setup scripts/setup-fuzz.sh
i386=0
i386_ready || i386=$?

step "normal build" scripts/build.sh normal
build sanitize
run_tests normal
built
build tsan
run_tests sanitize
built
if [ "$i386" -eq 0 ]; then
  build i386
  run_tests tsan
  built
  build fuzz
  run_tests i386
else
  build fuzz
  run_tests tsan
fi
built
run_tests fuzz
step fuzzing scripts/fuzz.sh 20
printf '%-16s %4d s\n' total $((SECONDS - started))
