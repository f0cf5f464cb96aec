#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz and runs each for the given seconds over
# its corpus, all at once: scripts/fuzz.sh [seconds-per-target] [processes-per-target].
# The corpus starts from seeds our own generator writes and grows in build-fuzz/corpus;
# this run's findings land in build-fuzz/findings, and any finding makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
processes="${2:-1}"
scripts/setup-fuzz.sh
scripts/build.sh fuzz

root="$PWD/build-fuzz"
rm -rf "$root/seeds"
# the OBJ seeds are the fixtures with their material libraries
"$root/fuzz/make_seeds" "$root/seeds" tests/import/fixtures
# the VTK, PLY and STL readers' seeds are the test fixtures VTK's, MeshLab's, Blender's and
# Gmsh's writers made
mkdir -p "$root/seeds/vtk-legacy" "$root/seeds/vtk-xml" "$root/seeds/ply" "$root/seeds/stl" "$root/seeds/series"
cp tests/import/vtk/*.vtk "$root/seeds/vtk-legacy"
cp tests/import/vtk/*.vtp tests/import/vtk/*.vtu "$root/seeds/vtk-xml"
cp tests/import/vtk/*.ply tests/import/fixtures/*.ply "$root/seeds/ply"
cp tests/import/fixtures/*.stl "$root/seeds/stl"
cp tests/import/vtk/*.series "$root/seeds/series"
dict="$PWD/fuzz/keywords.dict"
rm -rf "$root/findings"
mkdir -p "$root/findings"

declare -A pids
for pair in header_line_fuzz:header text_off_fuzz:text binary_off_fuzz:binary import_off_fuzz:text \
    import_vtk_legacy_fuzz:vtk-legacy import_vtk_xml_fuzz:vtk-xml import_ply_fuzz:ply \
    import_stl_fuzz:stl import_obj_fuzz:obj import_series_fuzz:series; do
  target="${pair%%:*}"
  kind="${pair#*:}"
  logs="$root/logs/$target"
  rm -rf "$logs"
  mkdir -p "$logs" "$root/corpus/$target"
  # each process logs to fuzz-N.log; the targets' own output (the allocation line, the VIEW
  # message) is closed off
  (cd "$logs" && "$root/fuzz/$target" -max_total_time="$seconds" -jobs="$processes" -workers="$processes" \
      -close_fd_mask=3 -max_len=16384 -timeout=10 -dict="$dict" \
      -artifact_prefix="$root/findings/$target-" "$root/corpus/$target" "$root/seeds/$kind" \
      >"$logs/run.log" 2>&1) &
  pids[$target]=$!
done

failed=0
for target in "${!pids[@]}"; do
  status=0
  wait "${pids[$target]}" || status=$?
  logs="$root/logs/$target"
  runs=$(cat "$logs"/fuzz-*.log | sed -n 's/^Done \([0-9]*\) runs.*/\1/p' | awk '{s += $1} END {print s + 0}')
  coverage=$(cat "$logs"/fuzz-*.log | grep -o 'cov: [0-9]*' | awk '{if ($2 > m) m = $2} END {print m + 0}')
  echo "$target: $runs runs in ${seconds} s x $processes, coverage $coverage, exit $status"
  if [ "$status" -ne 0 ] || compgen -G "$root/findings/$target-*" >/dev/null; then
    failed=1
    tail -n 60 "$logs"/fuzz-*.log
  fi
done
exit "$failed"
