#!/usr/bin/env bash
# Runs the reference host headless through scripts/run.sh inside the caller's Wine session
# (scripts/wine-session.sh) and checks what it does:
#   - four runs, whose OBJ file must match the model the host held, the summary line both, the
#     screenshot be a PNG file, and the replay command the line ends with, run as printed, must
#     make the same OBJ file byte for byte;
#   - one run of the largest count the dialog takes, 9999999 vertices;
#   - one table of runs that fail, each of which must leave the folder it was given exactly as it
#     was (the earlier run's files byte for byte, nothing else) and say why in one line.
# Exit status 0 when every check passes.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
build="build/windows"
runs="$build/host-runs"
status=0

problem() {
  echo "host run: FAILED: $*" >&2
  status=1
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
       END { printf "(%d, %d, %d) to (%d, %d, %d)", lx, ly, lz, hx, hy, hz }' "$1"
}

umount "$runs/small-disk" 2>/dev/null  # left mounted by a run that was cut short
rm -rf "$runs"
mkdir -p "$runs"
said_file="$build/host-run-stderr"

# check NAME VERTICES EDGES FIRST-OBJ-LINE HOST-ARGS...
check() {
  local name="$1" vertices="$2" edges="$3" first="$4"
  shift 4
  local out="$runs/$name"
  local line
  line="$(bash scripts/run.sh --headless --out "$out" "$@")" || {
    problem "$name: the host exited with status $?"
    return
  }
  line="${line//$'\r'/}"  # the console's line ends
  echo "host run ($name): $line"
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
  expected="added $vertices $vertex_word and $edges $edge_word; bounding box $(bounds_of "$out/path.obj"); seeded by clock second "
  case "$line" in
    "$expected"[0-9]*) ;;
    *) problem "$name: the summary line does not match the OBJ file (expected it to start with: $expected)" ;;
  esac
  [ "$(head -c 8 "$out/host.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
    problem "$name: host.png is not a PNG file"

  # The command the line ends with, pasted as it is, makes the same path again to the byte.
  local replay="${line##*; replay: }"
  [ "$replay" != "$line" ] || { problem "$name: the summary line names no command that replays the run"; return; }
  cp "$out/path.obj" "$out.first.obj"
  eval "$replay" >/dev/null || { problem "$name: the replay, run as printed, exited with status $?"; return; }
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

# The largest count the vertex field takes: the host, large-address-aware, holds it all. Its two
# files take 1 GB, and go again at once.
largest="$runs/largest"
line="$(bash scripts/run.sh --headless --out "$largest" --vertices 9999999 --timings)"
code=$?
echo "host run (9999999 vertices): ${line//$'\r'/}"
if [ "$code" -ne 0 ]; then
  problem "9999999 vertices: the host exited with status $code"
elif ! grep -qx "vertices 9999999" "$largest/model.txt" ||
  [ "$(tail -n 1 "$largest/path.obj")" != "l 9999998 9999999" ]; then
  problem "9999999 vertices: the files do not hold the whole path"
fi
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

earlier="$runs/defaults"  # a good run's results, copied for each case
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
#      | STATUS | MESSAGE (a part of the line on standard error) | HOST-ARGS...
cases=(
  "refused value|$runs/refused|$runs/refused|1|the vertex count field refused \"ab\" of \"12ab\": it takes digits only|--vertices 12ab"
  "refused, new folder|$runs/new/deeper|$runs|1|no folder $runs/new/deeper/ was made|--vertices 12ab"
  "missing plug-in|$runs/missing|$runs/missing|3|the plug-in file \"no-such-plugin.dll\" does not exist|no-such-plugin.dll"
  "missing dependency|$runs/dependency|$runs/dependency|3|\"$build/needs_missing_library.dll\" needs missing_library.dll, which is missing|$build/needs_missing_library.dll"
  "truncated DLL|$runs/truncated|$runs/truncated|3|\"$truncated\" is truncated: the file ends after 20000 bytes|$truncated"
  "out is a file|$runs/a-file|$runs/a-file|2|--out $runs/a-file is a file, not a folder|"
  "interrupted while writing|$runs/interrupted|$runs/interrupted|130|interrupted; $runs/interrupted/ keeps the results of the earlier run|--vertices 1000"
)
[ "$full_disk" = yes ] &&
  cases+=("full disk|$small/out|$small/out|5|cannot write $small/out/path.obj: the disk is full|--vertices 100000")

for row in "${cases[@]}"; do
  IFS='|' read -r name folder checked expected_status message args <<<"$row"
  read -ra host_args <<<"$args"
  [ "$folder" = "$checked" ] && [ ! -e "$folder" ] && cp -r "$earlier" "$folder"
  before="$(state_of "$checked")"
  start="$(date +%s%N)"
  if [ "$name" = "interrupted while writing" ]; then
    # As Ctrl-C at a terminal: SIGINT to the command's process group, while the host holds
    # still between two of its files.
    set -m
    VAGREL_HOST_PAUSE_WHILE_WRITING=60 bash scripts/run.sh --headless --out "$folder" "${host_args[@]}" \
      >/dev/null 2>"$said_file" &
    run=$!
    set +m
    for _ in $(seq 1 600); do
      grep -q "pausing" "$said_file" && break
      sleep 0.1
    done
    kill -INT -- "-$run"
    wait "$run"
    code=$?
  else
    bash scripts/run.sh --headless --out "$folder" "${host_args[@]}" >/dev/null 2>"$said_file"
    code=$?
  fi
  said="$(tr -d '\r' <"$said_file")"
  took=$((($(date +%s%N) - start) / 1000000))
  echo "host run ($name, exit $code, $took ms): ${said//$'\n'/ | }"
  [ "$code" -eq "$expected_status" ] || problem "$name: exit status $code, not $expected_status"
  [[ "$said" == *"$message"* ]] || problem "$name: the message does not say: $message"
  [ "$(printf '%s\n' "$said" | grep -vc '^vagrel-host: pausing')" -eq 1 ] ||
    problem "$name: the failure takes more than one line"
  [ "$(state_of "$checked")" = "$before" ] || problem "$name: $checked is not as it was"
done
rm -rf "${small:?}"/* 2>/dev/null

exit "$status"
