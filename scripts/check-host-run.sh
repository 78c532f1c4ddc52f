#!/usr/bin/env bash
# Runs the reference host headless inside the caller's Wine session (scripts/wine-session.sh)
# and checks what it wrote: the OBJ file against the model the host held in memory, the summary
# line against both, and the screenshot's PNG header. Exit status 0 when every check passes.
set -uo pipefail
cd "$(dirname "$0")/.."
build="build/windows"
host="$build/vagrel-host.exe"
status=0
last_line=""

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

# check NAME VERTICES EDGES CURSOR-LINE HOST-ARGS...
check() {
  local name="$1" vertices="$2" edges="$3" first="$4"
  shift 4
  local out="$build/host-run-$name"
  rm -rf "$out"
  local line
  line="$(timeout 300 wine "$host" --headless --out "$out" "$@")" || {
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
  local expected="added $vertices $vertex_word and $edges $edge_word; bounding box $(bounds_of "$out/path.obj"); seeded by clock second "
  case "$line" in
    "$expected"[0-9]*) ;;
    *) problem "$name: the summary line does not match the OBJ file (expected it to start with: $expected)" ;;
  esac
  [ "$(head -c 8 "$out/host.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
    problem "$name: host.png is not a PNG file"

  # The command the line ends with makes the same path again, to the byte.
  local replay="${line##*; replay: vagrel-host }"
  [ "$replay" != "$line" ] || { problem "$name: the summary line names no command that replays the run"; return; }
  local words
  eval "words=($replay)"
  rm -rf "$out-replay"
  timeout 300 wine "$host" "${words[@]}" --out "$out-replay" >/dev/null || {
    problem "$name: the replay exited with status $?"
    return
  }
  cmp -s "$out/path.obj" "$out-replay/path.obj" || problem "$name: the replay made another path"
  echo "host run ($name): replayed, path.obj identical"
}

check defaults 10 9 "v 0 0 0"
check typed 12 11 "v 5 -7 11" --vertices 12 --ratios 0.25 0.1 -0.05 --cursor 5 -7 11
check one-vertex 1 0 "v 0 0 0" --vertices 0 --ratios 0.1 0.1 0.1
# A second past 2038 and past 32 bits: the plug-in's clock shows it, the seed is its low 32 bits.
check after-2106 30 29 "v 0 0 0" --vertices 30 --clock-second 4294967303
[[ "$last_line" == *"seeded by clock second 4294967303 (2106-02-07 06:28:23 UTC)"* ]] ||
  problem "after-2106: the path is not the one of the clock second the plug-in was shown"

# A text the dialog refuses is reported at once, with the field's rule, and leaves no results.
start="$(date +%s)"
message="$(timeout 120 wine "$host" --headless --out "$build/host-run-refused" --vertices 12ab 2>&1)"
code=$?
if [ "$code" -ne 1 ] || [[ "$message" != *"takes digits only"* ]] || [ -e "$build/host-run-refused/path.obj" ]; then
  problem "a refused vertex count gave exit status $code and: $message"
elif [ $(( $(date +%s) - start )) -gt 20 ]; then
  problem "a refused vertex count took $(( $(date +%s) - start )) s to report"
fi

# A wrong plug-in path ends the run with a reason, not a crash.
message="$(timeout 120 wine "$host" --headless --out "$build/host-run-missing" no-such-plugin.dll 2>&1)"
code=$?
if [ "$code" -ne 1 ] || [[ "$message" != *"does not exist"* ]]; then
  problem "a missing plug-in gave exit status $code and: $message"
fi

exit "$status"
