#!/usr/bin/env bash
# Runs the reference host headless through scripts/run.sh as a user without a display runs it,
# each run in a Wine session of its own (the virtual display and the prefix in build/windows),
# and checks what it does:
#   - four runs of Vagrel and three of plug-ins that are not Vagrel (the C example, typed into
#     and cancelled, and one that shows no window), those made in a folder whose name has spaces
#     and letters beyond ASCII: the OBJ file must match the model the host held, the summary line
#     both, the screenshot be a PNG file, the output be lines a script reads (each ending in "\n",
#     no "\r", no terminal codes), and the replay command, captured with $(...) and run with
#     eval, must make the same OBJ file byte for byte;
#   - one run of the largest count the dialog takes, 9999999 vertices;
#   - a table of runs that fail, each of which must leave the folder it was given exactly as it
#     was (the earlier run's files byte for byte, nothing else) and say why in one line;
#   - Ctrl-C typed in a terminal (scripts/terminal.py) at ten moments from the start of a run to
#     its end, and once during a build: each run ends with status 130, one line saying what
#     became of the folder and the folder as it was, or, when it had finished, with its own line,
#     status 0 and its files in place;
#   - after every run, that nothing of its session is left running: the virtual display its
#     session recorded, or a wineserver of its prefix.
# Exit status 0 when every check passes, 1 when one fails.
set -uo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"
cd "$root" || exit "$status_own_failure"
build="build/windows"
runs="$build/host-runs"
status=0

# Every run makes its own session, as without a display; none joins the caller's.
unset DISPLAY VAGREL_WINE_SESSION

problem() {
  echo "host run: FAILED: $*" >&2
  status=$status_failed
}

# OBJ to the dump's form: "vertex x y z" and "edge a b" with 0-based indices.
obj_as_dump() {
  awk '$1 == "v" { print "vertex", $2, $3, $4 } $1 == "l" { print "edge", $2 - 1, $3 - 1 }' "$1"
}

bounds_of() {
  awk '$1 == "v" {
         x = $2 + 0; y = $3 + 0; z = $4 + 0
         if (n++ == 0) { lx = hx = x; ly = hy = y; lz = hz = z }
         if (x < lx) lx = x; if (x > hx) hx = x
         if (y < ly) ly = y; if (y > hy) hy = y
         if (z < lz) lz = z; if (z > hz) hz = z
       }
       END {
         if (n == 0) printf "empty"
         else printf "(%d, %d, %d) to (%d, %d, %d)", lx, ly, lz, hx, hy, hz
       }' "$1"
}

# read_as_lines NAME FILE: what a run printed must be lines a script reads.
read_as_lines() {
  if grep -q $'\r' "$2"; then problem "$1: a line it printed holds a carriage return"; fi
  if grep -q $'\e' "$2"; then problem "$1: it printed terminal control codes"; fi
  if [ -s "$2" ] && [ "$(tail -c 1 "$2" | od -An -tx1 | tr -d ' ')" != 0a ]; then
    problem "$1: its last line does not end in a line feed"
  fi
}

# What a run must not leave running: once the session's keeper has let go of the prefix's lock,
# neither the display the session recorded nor a wineserver of the prefix.
prefix="$root/$build/wineprefix"
read -r device inode < <(stat -c '%d %i' "$prefix" 2>/dev/null || echo 0 0)
server_of_prefix="$(printf 'server-%x-%x' "$device" "$inode")" # the folder Wine names it by
left_running() {
  local pid
  if ! flock -w 30 "$build/wine-session.lock" true; then
    echo "a Wine session holds $build/wine-session.lock 30 s after the run"
    return
  fi
  pid="$(awk '$1 == "xvfb" { print $2 }' "$build/wine-session.pids" 2>/dev/null)"
  if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
    echo "its virtual display (Xvfb, process $pid)"
  fi
  for pid in $(pgrep wineserver); do
    [ "$(basename "$(readlink "/proc/$pid/cwd")")" != "$server_of_prefix" ] ||
      echo "the wineserver of $prefix (process $pid)"
  done
}
nothing_left() {
  local left
  left="$(left_running)"
  [ -z "$left" ] || problem "$1: still running after it: ${left//$'\n'/, }"
  rm -f "$build/wine-session.pids"
}

umount "$runs/small-disk" 2>/dev/null # left mounted by a run that was cut short
rm -rf "$runs"
mkdir -p "$runs"
said_file="$root/$build/host-run-said"
printed_file="$root/$build/host-run-printed"

# check [--in FOLDER] [--then TEXT] NAME VERTICES EDGES FIRST-OBJ-LINE HOST-ARGS...
# The run is made in the project's folder with its results in $runs/NAME, or in FOLDER with
# them in FOLDER/NAME, and its summary line goes on after the bounding box with TEXT (default:
# Vagrel's seed).
check() {
  local folder="$root" script=scripts/run.sh then="; seeded by clock second [0-9]"
  while :; do
    case "$1" in
      --in) folder="$2" script="$root/scripts/run.sh" ;;
      --then) then="$2" ;;
      *) break ;;
    esac
    shift 2
  done
  local name="$1" vertices="$2" edges="$3" first="$4"
  shift 4
  local out="$runs/$name" typed_out="$runs/$name"
  [ "$folder" = "$root" ] || out="$folder/$name" typed_out="$name"
  local line
  line="$(cd "$folder" && bash "$script" --headless --out "$typed_out" "$@" 2>"$said_file" |
    tee "$printed_file")" || {
    problem "$name: the host exited with status $?: $(cat "$said_file")"
    return
  }
  echo "host run ($name): $line"
  nothing_left "$name"
  read_as_lines "$name" "$printed_file"
  # Only a new machine's first run says something: that it makes the prefix.
  if grep -qv "^run: creating the Wine prefix in " "$said_file"; then
    problem "$name: it said on standard error: $(cat "$said_file")"
  fi
  last_line="$line"
  for f in path.obj model.txt host.png; do
    [ -s "$out/$f" ] || { problem "$name: $out/$f was not written"; return; }
  done
  if ! diff <(obj_as_dump "$out/path.obj") <(grep -E '^(vertex|edge) ' "$out/model.txt") >/dev/null; then
    problem "$name: path.obj differs from the model the host held (model.txt)"
  fi
  grep -qx "vertices $vertices" "$out/model.txt" || problem "$name: the host does not hold $vertices vertices"
  grep -qx "edges $edges" "$out/model.txt" || problem "$name: the host does not hold $edges edges"
  [ "$(grep -m1 '^v ' "$out/path.obj")" = "$first" ] || problem "$name: the path does not start with '$first'"
  local vertex_word=vertices edge_word=edges
  [ "$vertices" -eq 1 ] && vertex_word=vertex
  [ "$edges" -eq 1 ] && edge_word=edge
  local expected
  expected="added $vertices $vertex_word and $edges $edge_word*; bounding box $(bounds_of "$out/path.obj")$then"
  # shellcheck disable=SC2053 # a pattern: the words between the counts and the box may vary
  [[ "$line" == $expected* ]] ||
    problem "$name: the summary line does not match the OBJ file (expected it to start with: $expected)"
  [ "$(head -c 8 "$out/host.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
    problem "$name: host.png is not a PNG file"

  # The command the line ends with, taken from the captured line as it is, makes the same path
  # again to the byte.
  local replay="${line##*; replay: }"
  [ "$replay" != "$line" ] || { problem "$name: the summary line names no command that replays the run"; return; }
  cp "$out/path.obj" "$out.first.obj"
  (cd "$folder" && eval "$replay" >/dev/null) ||
    { problem "$name: the replay, run as printed, exited with status $?"; return; }
  nothing_left "$name, replayed"
  cmp -s "$out.first.obj" "$out/path.obj" || problem "$name: the replay made another path"
  echo "host run ($name): replayed as printed, path.obj identical"
}

last_line=""
check defaults 10 9 "v 0 0 0"
check typed 12 11 "v 5 -7 11" --vertices 12 --ratios 0.25 0.1 -0.05 --cursor 5 -7 11
check one-vertex 1 0 "v 0 0 0" --vertices 0 --ratios 0.1 0.1 0.1
# A second past 2038 and past 32 bits: the plug-in's clock shows it, the seed is its low 32 bits.
check after-2106 30 29 "v 0 0 0" --vertices 30 --clock-second 4294967303
[[ "$last_line" == *"seeded by clock second 4294967303 (2106-02-07 06:28:23 UTC)"* ]] ||
  problem "after-2106: the path is not the one of the clock second the plug-in was shown"

# Plug-ins that are not Vagrel, run by a user in a folder of their own whose name has spaces and
# letters beyond ASCII: the C example with a side typed into its field and with its dialog
# cancelled, which reads no clock and names none, and a plug-in that shows no window and whose
# staircase depends on the clock second it reads, which its replay must show it again. They are
# held to the contract alone.
kit="$runs/Mes essais/Ölfeld ü"
square="$build/example-kit/examples/square/square.dll"
mkdir -p "$kit"
cp "$square" "$build/contract_clock.dll" "$kit/" ||
  problem "the example plug-in and the test plug-ins are not built: build the windows preset first"
contract_only="; checked: the host contract, not Vagrel's path"
check --in "$kit" --then "$contract_only" "Quadrat ä" 4 4 "v -3 5 9" \
  square.dll --type 101=25 --cursor -3 5 9
[[ "$last_line" == *"bounding box (-3, 5, 9) to (22, 30, 9)"* ]] ||
  problem "Quadrat ä: the square is not the side typed into its dialog"
check --in "$kit" --then "$contract_only" "Abgebrochen" 0 0 "" square.dll --cancel
[[ "$last_line" == "added 0 vertices and 0 edges (answered with Escape); "* ]] ||
  problem "Abgebrochen: the summary does not say that the dialog was answered with Escape"
check --in "$kit" --then "; read clock second [0-9]*$contract_only" "Treppe ö" 5 4 "v 3 -2 1" \
  contract_clock.dll --cursor 3 -2 1
second="$(sed -n 's/.*; read clock second \([0-9]*\) .*/\1/p' <<<"$last_line")"
[[ -n "$second" && "$last_line" == *"; replay: "*" --clock-second $second "* ]] ||
  problem "Treppe ö: the replay does not show the plug-in the clock second it read"

# The largest count the vertex field takes: the host, large-address-aware, holds it all. Its two
# files take 1 GB, and go again at once.
largest="$runs/largest"
line="$(bash scripts/run.sh --headless --out "$largest" --vertices 9999999 --timings)"
code=$?
echo "host run (9999999 vertices): $line"
if [ "$code" -ne 0 ]; then
  problem "9999999 vertices: the host exited with status $code"
elif ! grep -qx "vertices 9999999" "$largest/model.txt" ||
  [ "$(tail -n 1 "$largest/path.obj")" != "l 9999998 9999999" ]; then
  problem "9999999 vertices: the files do not hold the whole path"
fi
nothing_left "9999999 vertices"
rm -rf "$largest"

# --- runs that fail ------------------------------------------------------------------------------
# Every case is given a folder that holds an earlier run's results (or a place where there is no
# folder yet), and must leave it as it was: the same names, sizes and bytes, nothing added.
state_of() {
  if [ -d "$1" ]; then
    (cd "$1" && find . -printf '%p %s\n' | sort && find . -type f -exec md5sum {} + | sort)
  elif [ -e "$1" ]; then
    md5sum <"$1"
  else
    echo "(nothing at $1)"
  fi
}

earlier="$runs/defaults" # a good run's results, copied for each case
truncated="$runs/truncated.dll"
head -c 20000 "$build/vagrel.dll" >"$truncated"
echo "not a folder" >"$runs/a-file"

# A small file system, full before the path.obj of 100000 vertices is written (root only).
small="$runs/small-disk"
mkdir -p "$small"
if mount -t tmpfs -o size=1m tmpfs "$small" 2>/dev/null; then
  trap 'umount "$small" 2>/dev/null' EXIT
  full_disk=yes
else
  full_disk=no
  echo "host run: the full disk case is skipped: a small file system cannot be mounted here (not root?)"
fi

# NAME | FOLDER (given as --out, and checked) | CHECKED (the folder, or where it would be made)
#      | STATUS | MESSAGE (a part of the line on standard error) | HOW (as it comes, or a signal
#      to the command while the host holds still between two of its files) | HOST-ARGS...
kept="keeps the results of the earlier run"
cases=(
  "refused value|$runs/refused|$runs/refused|1|the vertex count field refused \"ab\" of \"12ab\": it takes digits only|-|--vertices 12ab"
  "refused, new folder|$runs/new/deeper|$runs|1|no folder $runs/new/deeper/ was made|-|--vertices 12ab"
  "missing plug-in|$runs/missing|$runs/missing|3|the plug-in file \"no-such-plugin.dll\" does not exist|-|no-such-plugin.dll"
  "missing dependency|$runs/dependency|$runs/dependency|3|\"$build/needs_missing_library.dll\" needs missing_library.dll, which is missing|-|$build/needs_missing_library.dll"
  "truncated DLL|$runs/truncated|$runs/truncated|3|\"$truncated\" is truncated: the file ends after 20000 bytes|-|$truncated"
  "out is a file|$runs/a-file|$runs/a-file|2|--out $runs/a-file is a file, not a folder|-|"
  "another plug-in's refusal|$runs/refused-side|$runs/refused-side|1|the window \"Square at Cursor\" did not take the answer: it showed \"Square at Cursor\" saying \"Type the side as a whole number|-|$square --type 101=0"
  "a field the plug-in lacks|$runs/no-field|$runs/no-field|2|--type 7=1: no window of the plug-in's had a text field 7 (it showed \"Square at Cursor\", which has the text field 101|-|$square --type 7=1"
  "Ctrl-C to its group while writing|$runs/interrupted|$runs/interrupted|130|interrupted; $runs/interrupted/ $kept|INT to the group|--vertices 1000"
  "SIGTERM to run.sh while writing|$runs/terminated|$runs/terminated|130|interrupted; $runs/terminated/ $kept|TERM to run.sh|--vertices 1000"
)
[ "$full_disk" = yes ] &&
  cases+=("full disk|$small/out|$small/out|5|cannot write $small/out/path.obj: the disk is full|-|--vertices 100000")

for row in "${cases[@]}"; do
  IFS='|' read -r name folder checked expected_status message how args <<<"$row"
  read -ra host_args <<<"$args"
  [ "$folder" = "$checked" ] && [ ! -e "$folder" ] && cp -r "$earlier" "$folder"
  before="$(state_of "$checked")"
  start="$(date +%s%N)"
  if [ "$how" = - ]; then
    bash scripts/run.sh --headless --out "$folder" "${host_args[@]}" >"$printed_file" 2>"$said_file"
    code=$?
  else
    set -m # the command in a process group of its own, as a terminal runs it
    VAGREL_HOST_PAUSE_WHILE_WRITING=60 bash scripts/run.sh --headless --out "$folder" "${host_args[@]}" \
      >"$printed_file" 2>"$said_file" &
    run=$!
    set +m
    for _ in $(seq 1 600); do
      grep -q "pausing" "$said_file" && break
      sleep 0.1
    done
    case "$how" in
      "INT to the group") kill -INT -- "-$run" ;;
      "TERM to run.sh") kill -TERM "$run" ;;
    esac
    wait "$run"
    code=$?
  fi
  said="$(cat "$said_file")"
  took=$((($(date +%s%N) - start) / 1000000))
  echo "host run ($name, exit $code, $took ms): ${said//$'\n'/ | }"
  nothing_left "$name"
  read_as_lines "$name" "$said_file"
  [ ! -s "$printed_file" ] || problem "$name: it printed on standard output: $(cat "$printed_file")"
  [ "$code" -eq "$expected_status" ] || problem "$name: exit status $code, not $expected_status"
  [[ "$said" == *"$message"* ]] || problem "$name: the message does not say: $message"
  [ "$(printf '%s\n' "$said" | grep -vc '^vagrel-host: pausing')" -eq 1 ] ||
    problem "$name: the failure takes more than one line"
  [ "$(state_of "$checked")" = "$before" ] || problem "$name: $checked is not as it was"
done
rm -rf "${small:?}"/* 2>/dev/null

# --- Ctrl-C typed in a terminal ------------------------------------------------------------------
# The host pauses 1 s while it writes its files, so that some of the moments land there.
in_terminal() {
  local folder="$1"
  shift
  python3 scripts/terminal.py "$@" -- env VAGREL_HOST_PAUSE_WHILE_WRITING=1 \
    bash scripts/run.sh --headless --out "$folder" --vertices 20 >"$printed_file" 2>"$said_file"
}

# interrupted_in_terminal NAME TERMINAL-OPTIONS...: one run, Ctrl-C typed as the options say;
# it must end as the header says.
interrupted_in_terminal() {
  local name="$1" folder="$runs/terminal" code before printed said
  shift
  rm -rf "$folder"
  cp -r "$earlier" "$folder"
  before="$(state_of "$folder")"
  in_terminal "$folder" "$@"
  code=$?
  said="$(tail -n 1 "$said_file")"
  # Its lines but the host's pause and what a build says.
  printed="$(grep -v -e '^vagrel-host: pausing ' -e '^ninja: ' -e '^\[[0-9]*/[0-9]*\] ' "$printed_file")"
  echo "host run (Ctrl-C $name): $said: ${printed//$'\n'/ | }"
  nothing_left "Ctrl-C $name"
  read_as_lines "Ctrl-C $name" "$printed_file"
  case "$code:$printed" in
    "130:run: interrupted before the host started; nothing was written" | \
      "130:vagrel-host: interrupted; $folder/ $kept")
      [ "$(state_of "$folder")" = "$before" ] || problem "Ctrl-C $name: $folder is not as it was"
      ;;
    "0:added 20 vertices and 19 edges; "*)
      [ "$(state_of "$folder")" != "$before" ] || problem "Ctrl-C $name: the run succeeded, but $folder is as it was"
      diff -q <(obj_as_dump "$folder/path.obj") <(grep -E '^(vertex|edge) ' "$folder/model.txt") >/dev/null ||
        problem "Ctrl-C $name: the run succeeded, but path.obj differs from model.txt"
      ;;
    130:)
      # Typed before bash had run the script's first line: the shell's own end, before anything.
      if [[ "$said" != "killed by SIGINT"* ]] || [ "$(state_of "$folder")" != "$before" ]; then
        problem "Ctrl-C $name: status 130 without a line"
      fi
      ;;
    *) problem "Ctrl-C $name: exit status $code and not the one line of an interrupted or finished run" ;;
  esac
}

# The time a run takes in the terminal, uninterrupted, spreads the moments.
rm -rf "$runs/terminal"
cp -r "$earlier" "$runs/terminal"
in_terminal "$runs/terminal"
code=$?
echo "host run (in a terminal, no Ctrl-C): $(tail -n 1 "$said_file"): $(grep -v '^vagrel-host: pausing ' "$printed_file")"
nothing_left "in a terminal"
read_as_lines "in a terminal" "$printed_file"
[ "$code" -eq 0 ] || problem "in a terminal: exit status $code"
took="$(sed -n 's/^exit [0-9]* after \([0-9.]*\) s.*/\1/p' "$said_file")"
for k in 0 1 2 3 4 5 6 7 8 9; do
  moment="$(awk -v k="$k" -v t="${took:-3}" 'BEGIN { printf "%.2f", 0.1 + k * (t - 0.1) / 9 }')"
  interrupted_in_terminal "after $moment s" --ctrl-c-after "$moment"
done
# Once the host has said it made the path, the run has finished, however soon Ctrl-C follows.
interrupted_in_terminal "on the summary line" --ctrl-c-on "added 20 vertices"
# During a build: the argument check's object file taken away is compiled again by run.sh.
object="$(find build/native -name 'argument_check_main.cpp.o' | head -n 1)"
if [ -n "$object" ]; then
  rm -f "$object"
  interrupted_in_terminal "while argument_check_main.cpp compiles" \
    --ctrl-c-while-running argument_check_main.cpp
  build native vagrel-host-arguments 2>/dev/null || problem "the argument check does not build again"
else
  problem "the argument check's object file is not in build/native: build the native preset first"
fi

exit "$status"
