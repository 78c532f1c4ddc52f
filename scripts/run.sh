#!/usr/bin/env bash
# The first command: installs what is missing, builds what changed and runs the reference host
# with the freshly built plug-in.
#   With a display, the host's window opens and you work in it.
#   Without one (a server, CI), it starts a virtual display, opens the host, makes one path by
#   answering the dialog with the keyboard, writes out/path.obj, out/model.txt and out/host.png
#   and prints what was added. Any arguments go to the host, e.g.
#     bash scripts/run.sh --vertices 30 --ratios 0.2 0.2 -0.05 --reference-length 100
# Paths in the arguments, and the out folder, are taken from the folder you run it in.
# Exits with the host's status (host/common/exit_status.h): 0 success, 1 the plug-in failed,
# 2 wrong arguments, 3 the plug-in cannot be used, 4 it did not return in time, 5 the host's own
# failure (this script's own failures, installing, building, the display, are 5 as well),
# 130 interrupted.
# A later run, with nothing to build, checks the installs and the build in a few milliseconds,
# answers --help and wrong arguments before the display and Wine start, and prints nothing about
# the build unless something was built.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/windows"

fail() {
  echo "run: $*" >&2
  exit 5
}

trap 'echo "run: interrupted before the host started; nothing was written" >&2; exit 130' INT TERM

# shellcheck source=scripts/wine-session.sh disable=SC1091
. "$root/scripts/wine-session.sh"

(cd "$root" && scripts/install-deps.sh) || fail "installing the tools failed"
build_targets windows vagrel vagrel-host || fail "building vagrel.dll and vagrel-host.exe failed"
build_targets native vagrel-host-arguments || fail "building the host's argument check failed"

# Without a display the run is headless. The host's own reading of the arguments, built
# natively, answers --help and reports a wrong argument before the display and Wine start.
mode=()
[ -n "${DISPLAY:-}" ] || mode=(--headless)
answer="$("$root/build/native/vagrel-host-arguments" "${mode[@]}" "$@")" || exit $?
if [ -n "$answer" ]; then
  printf '%s\n' "$answer"
  exit 0
fi

wine_use_prefix "$build"
if [ -z "${DISPLAY:-}" ]; then
  trap wine_session_stop_in_background EXIT
  wine_session_start "$build" || fail "the virtual display could not be started"
  # No window manager runs on the virtual display: the host has Wine draw its title bars, whose
  # buttons are glyphs of Wine's own symbol font, which this Wine finds only in the prefix.
  fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ -d "$fonts" ] && [ ! -f "$fonts/marlett.ttf" ]; then
    cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
  fi
fi

# Ctrl-C and SIGTERM reach the host as Ctrl-C, which it answers in order: a run stops and leaves
# the out folder as it was. A headless run's time limit asks the same way; the window has none.
limit=()
for argument in "${mode[@]}" "$@"; do
  [ "$argument" != --headless ] || limit=(timeout --signal=INT --kill-after=30 600)
done
"${limit[@]}" wine "$build/vagrel-host.exe" "${mode[@]}" "$@" &
host=$!
trap 'kill -INT "$host" 2>/dev/null' INT TERM
while :; do
  wait "$host"
  status=$?
  # A signal ends the wait before the host has ended; wait again for the host's own status.
  if [ "$status" -gt 128 ] && kill -0 "$host" 2>/dev/null; then continue; fi
  break
done

# The host says what it wrote, or what went wrong; only a host that never finished needs words.
[ "$status" -ne 124 ] || fail "the host did not finish within 600 s"
exit "$status"
