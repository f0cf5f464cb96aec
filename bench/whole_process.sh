#!/usr/bin/env bash
# The whole-process benchmark: starts each program afresh for every run, as a user does, on a
# private Xvfb, and times it from outside: launch to first pixels, playing rates from the
# window title, peak memory and CPU while halted. meshreel builds run beside each other and
# beside Geomview and f3d on the same geometry; runs are interleaved program by program and
# the medians printed as a Markdown table. See bench/README.md.
#
#   bench/whole_process.sh --meshreel main=build/meshreel --meshreel old=/path/to/meshreel
#   bench/whole_process.sh --meshreel main=build/meshreel --commit f2d5456 --rows '^first/'
#
# Options: --meshreel NAME=PATH (repeatable; the first is the one the ratios are taken for),
# --commit REV (builds meshreel at REV in a git worktree under the temporary folder; named
# REV), --runs N (5), --cpus LIST (everything under taskset -c LIST), --rows PATTERN (an
# extended regular expression over the row names; --list shows them), --no-peers, --shots DIR
# (the window at the moment its first pixels were seen, one PNG per row and program).
# Needs root for the two-slot rows (a mount namespace of the program's own).
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
REPO="$(cd "$HERE/.." && pwd)"
readonly HERE REPO
readonly FRAMES=50
readonly WINDOW_TIMEOUT=120
readonly HALTED_SECONDS=3
readonly SETTLE_SECONDS=1  # after a run or the start, before a program's state is read
readonly RESIDENT_SECONDS=2
readonly MESHREEL_BACKGROUND=4dccff  # the window's light blue
readonly GEOMVIEW_BACKGROUND=555555,c4c4c4  # its camera's grey, and the widget's before that
readonly F3D_BACKGROUND=333333
declare -A TRIANGLES=([1k]=1000 [10k]=10000 [100k]=100000 [1M]=1000000)

# Each row: its name, then each figure it gives as label:unit, separated by ';'. A movie is
# seen from the side in meshreel's start view and has an edge per facet unless the name says
# faceon (the surface faces the start view) or border (border edges only).
readonly ROWS=(
  "first/text/10k|launch to first pixels, 10k text:s"
  "first/binary/10k|launch to first pixels, 10k binary:s"
  "first/text/100k|launch to first pixels, 100k text:s"
  "first/binary/100k|launch to first pixels, 100k binary:s"
  "first/text/1M|launch to first pixels, 1M text:s"
  "first/binary/1M|launch to first pixels, 1M binary:s"
  "first/text/1M/faceon|launch to first pixels, 1M text, face-on:s"
  "first/text/1M/border|launch to first pixels, 1M text, border edges only:s"
  "play/100k/400|playing from memory, 100k, 400 px:fps"
  "play/100k/800|playing from memory, 100k, 800 px:fps"
  "play/1M/400|playing from memory, 1M, 400 px:fps"
  "play/1M/800|playing from memory, 1M, 800 px:fps"
  "play/1M/400/faceon|playing from memory, 1M, 400 px, face-on:fps"
  "play/1M/400/border|playing from memory, 1M, 400 px, border edges only:fps"
  "reread/text/100k|every frame re-read (2 slots), 100k text:fps"
  "reread/binary/100k|every frame re-read (2 slots), 100k binary:fps"
  "reread/text/1M|every frame re-read (2 slots), 1M text:fps"
  "reread/binary/1M|every frame re-read (2 slots), 1M binary:fps"
  "many|10,000 frames of 1k text: launch to first pixels:s;10,000 frames of 1k text: peak memory (VmHWM):MB"
  "halted|CPU while halted after a forward run, 100k text:cores"
)

RUNS=5
ROW_PATTERN='.'
CPUS=''
SHOTS=''
PEERS=1
PROGRAMS=()          # meshreel builds in the order given, then the peers
declare -A BINARY=() # meshreel build name -> its binary
COMMITS=()
TMP=''
XVFB_PID=''
declare -A RESULTS=()  # "row#figure|program" -> the figures of the runs

# ---- set-up ----

usage() {
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
  exit "${1:-2}"
}

parse_arguments() {
  while [ $# -gt 0 ]; do
    case "$1" in
      --meshreel) add_meshreel "${2%%=*}" "${2#*=}"; shift ;;
      --commit) COMMITS+=("$2"); shift ;;
      --runs) RUNS="$2"; shift ;;
      --cpus) CPUS="$2"; shift ;;
      --rows) ROW_PATTERN="$2"; shift ;;
      --shots) SHOTS="$(mkdir -p "$2" && cd "$2" && pwd)"; shift ;;
      --no-peers) PEERS=0 ;;
      --list) list_rows; exit 0 ;;
      -h|--help) usage 0 ;;
      *) echo "unknown argument: $1" >&2; usage ;;
    esac
    shift
  done
}

add_meshreel() {
  [ -x "$2" ] || { echo "not an executable: $2" >&2; exit 2; }
  PROGRAMS+=("$1")
  BINARY[$1]="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
}

list_rows() {
  local row
  for row in "${ROWS[@]}"; do echo "${row%%|*}"; done
}

install_packages() {
  if [ "$PEERS" = 1 ]; then "$REPO/scripts/setup.sh" geomview f3d imagemagick; else "$REPO/scripts/setup.sh"; fi >&2
}

add_peers() {
  [ "$PEERS" = 1 ] || return 0
  local peer
  for peer in geomview f3d; do
    if command -v "$peer" >/dev/null; then PROGRAMS+=("$peer"); else echo "($peer is not installed: left out)" >&2; fi
  done
}

# An older meshreel built from REV in a worktree of its own (the normal preset's build type).
build_commit() {
  local rev="$1" tree="$TMP/commit-$1"
  echo "building meshreel at $rev in $tree" >&2
  git -C "$REPO" worktree add --detach --quiet "$tree" "$rev"
  cmake -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$TMP/configure-$rev.log" 2>&1 ||
    { cat "$TMP/configure-$rev.log" >&2; exit 1; }
  cmake --build "$tree/build" --target meshreel -j "$(nproc)" >"$TMP/build-$rev.log" 2>&1 ||
    { tail -30 "$TMP/build-$rev.log" >&2; exit 1; }
  add_meshreel "$rev" "$tree/build/meshreel"
}

build_probe() {
  g++ -std=c++17 -O2 -o "$TMP/probe" "$HERE/whole_process_probe.cpp" "$HERE/window_watch.cpp" -lX11
}

start_display() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -br -nolisten tcp 3>"$TMP/display" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$TMP/display" ] && break; sleep 0.1; done
  DISPLAY=":$(cat "$TMP/display")"
  export DISPLAY
}

clean_up() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  local rev
  for rev in "${COMMITS[@]}"; do git -C "$REPO" worktree remove --force "$TMP/commit-$rev" 2>/dev/null || true; done
  [ -n "$TMP" ] && rm -rf "$TMP"
}

# ---- movies ----

# The folder of a movie, written on first use: movie FORMAT SIZE [VARIANT [FRAMES]], with
# FORMAT one of the probe's and VARIANT side (the default), faceon or border.
movie() {
  local format="$1" size="$2" variant="${3:-side}" frames="${4:-$FRAMES}"
  local view=side edges=facet
  [ "$variant" = faceon ] && view=faceon
  [ "$variant" = border ] && edges=border
  local dir="$TMP/movies/$format-$size-$variant-$frames"
  if [ ! -d "$dir" ]; then
    mkdir -p "$dir.part"
    "$TMP/probe" movie "$format" "$dir.part" "${TRIANGLES[$size]}" "$frames" "$view" "$edges"
    mv "$dir.part" "$dir"
  fi
  echo "$dir"
}

first_file() {
  local files=("$1"/frame_000.*)
  echo "${files[0]}"
}

# ---- one program's run ----

# Starts a program in the background, its output to PROGRAM_OUTPUT: PID and STARTED (Unix
# time) for the probe.
launch() {
  STARTED="$EPOCHREALTIME"
  "$@" >"${PROGRAM_OUTPUT:-$TMP/program.log}" 2>&1 &
  PID=$!
}

# Waits for the centre of the window named NAME to be neither black nor one of its EMPTY
# colours ("rrggbb,rrggbb"): sets SECONDS_TO_PIXELS and WINDOW, false when it never was.
wait_for_pixels() {
  local seen
  seen="$("$TMP/probe" first-pixels "$PID" "$STARTED" "$1" "$2" "$TMP/shot.ppm" "$WINDOW_TIMEOUT")" || return 1
  read -r SECONDS_TO_PIXELS WINDOW <<<"$seen"
  keep_shot
}

# The first run's picture of each row and program, where --shots asks for them.
keep_shot() {
  [ -n "$SHOTS" ] && [ "$RUN" = 1 ] || return 0
  convert "$TMP/shot.ppm" "$SHOTS/$(echo "$ROW" | tr / -)-$PROGRAM.png"
}

# Ends the program, with KEY when it has one (so its output is written), else with SIGTERM.
finish() {
  local key="${1:-}"
  if [ -n "$key" ] && [ -n "${WINDOW:-}" ]; then
    xdotool windowfocus --sync "$WINDOW" key "$key" 2>/dev/null || true
  else
    kill "$PID" 2>/dev/null || true
  fi
  for _ in $(seq 200); do kill -0 "$PID" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$PID" 2>/dev/null || true
  wait "$PID" 2>/dev/null || true
  WINDOW=''
}

# Processor time of PID in cores over SECONDS.
cores_used() {
  local ticks_per_second before after
  ticks_per_second="$(getconf CLK_TCK)"
  before="$(process_ticks "$1")"
  sleep "$2"
  after="$(process_ticks "$1")"
  awk -v t="$((after - before))" -v hz="$ticks_per_second" -v s="$2" 'BEGIN { printf "%.3f", t / hz / s }'
}

process_ticks() {
  # user and system time are fields 14 and 15; the name in parentheses may hold spaces
  sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

# Frames per second of N frames from the Unix time FROM to TO.
rate() {
  awk -v n="$1" -v a="$2" -v b="$3" 'BEGIN { printf "%.3f", n / (b - a) }'
}

peak_megabytes() {
  awk '/^VmHWM:/ { printf "%.0f", $2 / 1024 }' "/proc/$1/status"
}

# ---- meshreel ----

start_meshreel() {
  launch "$@"
  wait_for_pixels "meshreel, frame" "$MESHREEL_BACKGROUND"
}

# The window is square and follows the side that changed; waits for the new size to be drawn.
resize_meshreel() {
  xdotool windowsize "$WINDOW" "$1" "$1"
  for _ in $(seq 100); do
    xdotool getwindowgeometry "$WINDOW" | grep -q "Geometry: $1x$1" && break
    sleep 0.05
  done
  sleep 0.5
}

first_meshreel() {
  local kind size variant
  IFS=/ read -r _ kind size variant <<<"$ROW"
  start_meshreel "${BINARY[$PROGRAM]}" "$(movie "off-$kind" "$size" "$variant")" || { finish q; echo x; return; }
  finish q
  echo "$SECONDS_TO_PIXELS"
}

play_meshreel() {
  local size pixels variant fps
  IFS=/ read -r _ size pixels variant <<<"$ROW"
  start_meshreel "${BINARY[$PROGRAM]}" "$(movie off-text "$size" "$variant")" || { finish q; echo x; return; }
  [ "$pixels" = 400 ] || resize_meshreel "$pixels"
  fps="$("$TMP/probe" play "$WINDOW" "$FRAMES" "$RESIDENT_SECONDS")"
  finish q
  positive_or_failed "$fps"
}

reread_meshreel() {
  local kind size movie_dir fps
  IFS=/ read -r _ kind size <<<"$ROW"
  movie_dir="$(movie "off-$kind" "$size")"
  start_meshreel unshare --mount sh -c 'mount --bind "$0" /proc/meminfo && exec "$1" "$2"' \
    "$(two_slot_meminfo "$movie_dir")" "${BINARY[$PROGRAM]}" "$movie_dir" || { finish q; echo x; return; }
  fps="$("$TMP/probe" play "$WINDOW" "$FRAMES" 0)"
  finish q
  check_slots
  positive_or_failed "$fps"
}

many_meshreel() {
  local peak
  start_meshreel "${BINARY[$PROGRAM]}" "$(movie off-text 1k border 10000)" || { finish q; echo "x x"; return; }
  sleep "$SETTLE_SECONDS"
  peak="$(peak_megabytes "$PID")"
  finish q
  echo "$SECONDS_TO_PIXELS $peak"
}

halted_meshreel() {
  local cores
  start_meshreel "${BINARY[$PROGRAM]}" "$(movie off-text 100k)" || { finish q; echo x; return; }
  "$TMP/probe" play "$WINDOW" "$FRAMES" 0 >/dev/null
  sleep "$SETTLE_SECONDS"
  cores="$(cores_used "$PID" "$HALTED_SECONDS")"
  finish q
  echo "$cores"
}

positive_or_failed() {
  awk -v v="$1" 'BEGIN { print (v > 0 ? v : "x") }'
}

# The program is told, through a /proc/meminfo bound over the real one, of two and a half
# slots' worth of free memory beside its buffers for the largest frame, so that the budget of
# three quarters of it affords two slots: the frame shown and the one read next (a build
# without read-ahead keeps both as frames). The slot and buffer sizes are the program's own,
# read from its refusal of a tiny budget (slot and buffers) and its allocation line under a
# large one (the slot), once for each program and movie.
two_slot_meminfo() {
  local need slot file
  file="$TMP/meminfo-$PROGRAM-$(basename "$1")"
  [ -s "$file" ] && { echo "$file"; return; }
  need="$(told_memory "$1" 1 | sed -n 's/.*largest frame needs \([0-9]*\) bytes.*/\1/p')"
  slot="$(told_memory "$1" 100000000 | awk '/^Allocating/ { printf "%.0f", $(NF - 1) * 1048576 / $2 }')"
  awk -v need="$need" -v slot="$slot" 'BEGIN {
    free = int((2.5 * (slot + 64) + need - slot) / 0.75 / 1024)
    printf "MemTotal:       %d kB\nMemAvailable:   %d kB\n", 64 * free, free }' >"$file"
  echo "$file"
}

# The program's first lines when told of KILOBYTES of free memory, stopped once it has
# allocated its slots (or refused to).
told_memory() {
  local meminfo="$TMP/meminfo-told" log="$TMP/told.log" pid
  printf 'MemTotal:       %d kB\nMemAvailable:   %d kB\n' "$((64 * $2))" "$2" >"$meminfo"
  unshare --mount sh -c 'mount --bind "$0" /proc/meminfo && exec stdbuf -oL "$1" "$2"' \
    "$meminfo" "${BINARY[$PROGRAM]}" "$1" >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    grep -q '^Allocating\|largest frame needs' "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  cat "$log"
}

check_slots() {
  local slots
  slots="$(awk '/^Allocating/ { print $2 }' "$TMP/program.log")"
  [ "${slots:-0}" -le 2 ] || echo "($PROGRAM kept $slots slots in $ROW, not two)" >&2
}

# ---- Geomview ----

first_geomview() {
  local kind size variant
  IFS=/ read -r _ kind size variant <<<"$ROW"
  launch geomview -nopanels -wpos 400,400@0,0 "$(first_file "$(movie "gv-$kind" "$size" "$variant" 1)")"
  wait_for_pixels "Camera" "$GEOMVIEW_BACKGROUND" || { finish; echo x; return; }
  finish
  echo "$SECONDS_TO_PIXELS"
}

# Geomview with its commands read from a pipe and its answers from another: GEOMVIEW_IN and
# GEOMVIEW_OUT are the descriptors.
start_geomview_commanded() {
  rm -f "$TMP/gcl-in" "$TMP/gcl-out"
  mkfifo "$TMP/gcl-in" "$TMP/gcl-out"
  exec {GEOMVIEW_OUT}<>"$TMP/gcl-out"
  geomview -nopanels -wpos "$1,$1@0,0" -c "$TMP/gcl-in" 1>&"$GEOMVIEW_OUT" 2>"$TMP/program.log" &
  PID=$!
  exec {GEOMVIEW_IN}>"$TMP/gcl-in"
}

stop_geomview_commanded() {
  echo '(quit)' >&"$GEOMVIEW_IN"
  exec {GEOMVIEW_IN}>&- {GEOMVIEW_OUT}<&-
  finish
}

# Sends the commands and waits for Geomview to answer WORD; prints the time it answered.
geomview_do() {
  local word="$1" line
  shift
  printf '%s\n' "$@" "(echo \"$word\\n\")" >&"$GEOMVIEW_IN"
  while read -r -t "$WINDOW_TIMEOUT" -u "$GEOMVIEW_OUT" line; do
    [ "$line" = "$word" ] && { echo "$EPOCHREALTIME"; return 0; }
  done
  return 1
}

# Frames per second of Geomview showing each command of FRAME_COMMANDS and drawing it at once.
time_geomview_frames() {
  local from to
  from="$(geomview_do start)" || return 1
  to="$(geomview_do end "${FRAME_COMMANDS[@]}")" || return 1
  rate "${#FRAME_COMMANDS[@]}" "$from" "$to"
}

play_geomview() {
  local size pixels variant
  IFS=/ read -r _ size pixels variant <<<"$ROW"
  geomview_from_memory "$size" "$pixels" "$variant" fps
}

# Halted after the from-memory run of the 100k movie.
halted_geomview() {
  geomview_from_memory 100k 400 side cores
}

# Every frame read into memory as a handle first (from the binary files, which it reads
# faster), then the object switched from one to the next: frames per second, or with "cores"
# the processor used while halted after that.
geomview_from_memory() {
  local dir i fps
  dir="$(movie gv-binary "$1" "$3")"
  start_geomview_commanded "$2"
  local define=() FRAME_COMMANDS=()
  for i in $(seq 0 $((FRAMES - 1))); do
    define+=("(read geometry { define f$i < $dir/frame_$(printf %03d "$i").off })")
    FRAME_COMMANDS+=("(geometry movie { : f$(((i + 1) % FRAMES)) }) (draw allcams)")
  done
  geomview_do loaded "${define[@]}" "(geometry movie { : f0 }) (draw allcams)" >/dev/null &&
    fps="$(time_geomview_frames)" || fps=x
  [ "$4" = cores ] && [ "$fps" != x ] && sleep "$SETTLE_SECONDS" && fps="$(cores_used "$PID" "$HALTED_SECONDS")"
  stop_geomview_commanded
  echo "$fps"
}

# Each frame read from its file as it is shown.
reread_geomview() {
  local kind size dir i fps
  IFS=/ read -r _ kind size <<<"$ROW"
  dir="$(movie "gv-$kind" "$size")"
  start_geomview_commanded 400
  local FRAME_COMMANDS=()
  for i in $(seq 1 "$FRAMES"); do
    FRAME_COMMANDS+=("(geometry movie < $dir/frame_$(printf %03d $((i % FRAMES))).off) (draw allcams)")
  done
  geomview_do loaded "(geometry movie < $dir/frame_000.off) (draw allcams)" >/dev/null &&
    fps="$(time_geomview_frames)" || fps=x
  stop_geomview_commanded
  echo "$fps"
}

# ---- f3d ----

first_f3d() {
  local kind size variant
  IFS=/ read -r _ kind size variant <<<"$ROW"
  launch f3d --resolution=400,400 "$(first_file "$(movie "ply-$kind" "$size" "$variant" 1)")"
  wait_for_pixels "F3D" "$F3D_BACKGROUND" || { finish; echo x; return; }
  finish
  echo "$SECONDS_TO_PIXELS"
}

# f3d stepping from file to file with its Right key, each read from disk as it is shown,
# timed from the line it prints as it starts reading each (the first two left out: their
# lines may wait in the pipe until the keys are sent).
reread_f3d() {
  local kind size fps
  IFS=/ read -r _ kind size <<<"$ROW"
  rm -f "$TMP/f3d-out"
  mkfifo "$TMP/f3d-out"
  exec {F3D_OUT}<>"$TMP/f3d-out"
  PROGRAM_OUTPUT="$TMP/f3d-out" launch stdbuf -oL f3d --verbose --resolution=400,400 "$(movie "ply-$kind" "$size")"
  if wait_for_pixels "F3D" "$F3D_BACKGROUND"; then
    # shellcheck disable=SC2046
    xdotool windowfocus --sync "$WINDOW" key --delay 0 $(printf 'Right %.0s' $(seq $((FRAMES - 1))))
    fps="$(time_f3d_steps)" || fps=x
  else
    fps=x
  fi
  finish
  exec {F3D_OUT}<&-
  echo "$fps"
}

time_f3d_steps() {
  local line count=0 from='' to=''
  while read -r -t "$WINDOW_TIMEOUT" -u "$F3D_OUT" line; do
    case "$line" in Loading:*) count=$((count + 1)) ;; *) continue ;; esac
    [ "$count" = 3 ] && from="$EPOCHREALTIME"
    [ "$count" = "$FRAMES" ] && to="$EPOCHREALTIME" && break
  done
  [ -n "$to" ] || return 1
  rate $((FRAMES - 3)) "$from" "$to"
}

# ---- rows and the table ----

kind_of() {
  [ -n "${BINARY[$1]:-}" ] && echo meshreel || echo "$1"
}

# The figures of one run of ROW by PROGRAM, "-" for each one the program cannot give.
measure() {
  local figures="$1" handler
  handler="${ROW%%/*}_$(kind_of "$PROGRAM")"
  if declare -F "$handler" >/dev/null; then "$handler"; else printf -- '- %.0s' $(seq "$figures"); fi
}

run_row() {
  local entry="$1" figures values i
  ROW="${entry%%|*}"
  figures="$(echo "${entry#*|}" | tr ';' '\n' | wc -l)"
  for RUN in $(seq "$RUNS"); do
    for PROGRAM in "${PROGRAMS[@]}"; do
      read -r -a values <<<"$(measure "$figures")"
      for i in $(seq 0 $((figures - 1))); do RESULTS["$ROW#$i|$PROGRAM"]+="${values[$i]:-x} "; done
    done
  done
  echo "  $ROW done" >&2
}

median() {
  tr ' ' '\n' | grep -E '^[0-9.]+$' | sort -g | awk '{ v[NR] = $1 } END {
    if (NR) printf "%g %g %g", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1], v[NR] }'
}

# "1.23 s (1.20-1.40)"; "-" when the program cannot, "failed" when no run gave a figure.
cell() {
  local figures="$1" unit="$2" middle low high
  case "$figures" in *[0-9]*) ;; *-*) echo "-"; return ;; *) echo failed; return ;; esac
  read -r middle low high <<<"$(echo "$figures" | median)"
  middle="$(number "$middle" "$unit")" low="$(number "$low" "$unit")" high="$(number "$high" "$unit")"
  if [ "$low" = "$high" ]; then echo "$middle $unit"; else echo "$middle $unit ($low-$high)"; fi
}

number() {
  case "$2" in MB) printf '%.0f' "$1" ;; cores) printf '%.2f' "$1" ;; *) printf '%.3g' "$1" ;; esac
}

# How many times better the first program is than OTHER: faster, or less memory or CPU.
ratio() {
  local mine theirs
  mine="$(echo "$1" | median | cut -d' ' -f1)"
  theirs="$(echo "$2" | median | cut -d' ' -f1)"
  [ -n "$mine" ] && [ -n "$theirs" ] || { echo; return; }
  awk -v a="$mine" -v b="$theirs" -v up="$([ "$3" = fps ] && echo 1 || echo 0)" 'BEGIN {
    r = up ? (b > 0 ? a / b : 0) : (a > 0 ? b / a : 0)
    if (r > 0) printf "%.2fx", r }'
}

print_table() {
  local first="${PROGRAMS[0]}" others=("${PROGRAMS[@]:1}") program entry figure i unit label line
  line="| what |"
  for program in "${PROGRAMS[@]}"; do line+=" $program |"; done
  for program in "${others[@]}"; do line+=" $first vs $program |"; done
  echo "$line"
  echo "$line" | sed 's/[^|]\+/---/g'
  for entry in "${ROWS[@]}"; do
    ROW="${entry%%|*}"
    selected "$ROW" || continue
    i=0
    while IFS= read -r figure; do
      label="${figure%:*}" unit="${figure##*:}"
      line="| $label |"
      for program in "${PROGRAMS[@]}"; do line+=" $(cell "${RESULTS["$ROW#$i|$program"]}" "$unit") |"; done
      for program in "${others[@]}"; do
        line+=" $(ratio "${RESULTS["$ROW#$i|$first"]}" "${RESULTS["$ROW#$i|$program"]}" "$unit") |"
      done
      echo "$line"
      i=$((i + 1))
    done < <(echo "${entry#*|}" | tr ';' '\n')
  done
}

selected() {
  echo "$1" | grep -qE -- "$ROW_PATTERN"
}

describe_run() {
  local program
  for program in "${PROGRAMS[@]}"; do
    if [ -n "${BINARY[$program]:-}" ]; then
      echo "- $program: ${BINARY[$program]} (its checkout at $(git -C "$(dirname "${BINARY[$program]}")" log -1 --format=%h 2>/dev/null || echo '?'))"
    else
      echo "- $program: $(command -v "$program") ($(dpkg-query -W -f='${Version}' "$program" 2>/dev/null))"
    fi
  done
  echo "- runs: $RUNS each, interleaved; medians, (lowest-highest); ratios above 1 mean ${PROGRAMS[0]} is faster or uses less"
  echo "- cores: ${CPUS:-all} ($(nproc) usable); load average at start: $1"
}

main() {
  parse_arguments "$@"
  if [ -n "$CPUS" ] && [ -z "${WHOLE_PROCESS_PINNED:-}" ]; then
    WHOLE_PROCESS_PINNED=1 exec taskset -c "$CPUS" "$0" "$@"
  fi
  [ "${#PROGRAMS[@]}" -gt 0 ] || [ "${#COMMITS[@]}" -gt 0 ] || usage
  install_packages
  TMP="$(mktemp -d /tmp/meshreel-whole-process.XXXXXX)"
  trap clean_up EXIT
  local rev entry start_load
  for rev in "${COMMITS[@]}"; do build_commit "$rev"; done
  add_peers
  build_probe
  start_display
  start_load="$(cut -d' ' -f1-3 /proc/loadavg)"
  for entry in "${ROWS[@]}"; do selected "${entry%%|*}" && run_row "$entry"; done
  echo
  describe_run "$start_load"
  echo "- load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  print_table
}

main "$@"
