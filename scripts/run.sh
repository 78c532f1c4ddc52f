#!/usr/bin/env bash
# The first command: installs what is missing, builds what changed and runs the reference host
# with the freshly built plug-in.
#   With a display, the host's window opens and you work in it.
#   Without one (a server, CI), it starts a virtual display, opens the host, makes one path by
#   answering the dialog with the keyboard, writes out/path.obj, out/model.txt and out/host.png
#   and prints what was added. Any arguments go to the host, e.g.
#     bash scripts/run.sh --vertices 30 --ratios 0.2 0.2 -0.05 --reference-length 100
# Paths in the arguments, and the out folder, are taken from the folder you run it in.
# A later run, with nothing to build, checks the installs and the build in a few milliseconds,
# answers --help and wrong arguments before the display and Wine start, and prints nothing about
# the build unless something was built.
#
# Exit status (host/common/exit_status.h): the host's own (0 a path was made, 1 the plug-in
# failed, 2 wrong arguments, 3 the plug-in cannot be used, 4 it did not return in time, 5 the
# host's own failure, 130 interrupted); 5 as well when the tools could not be installed, the
# programs built or the display started; 130 when interrupted before the host started. Ctrl-C or
# SIGTERM at any moment ends the run with status 130 and one line saying what became of the
# folder, unless the run had already finished: then its own line and status stand.
set -uo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck disable=SC2317 # the trap's
on_interrupt() {
  if [ "$phase" = before ]; then
    say "interrupted before the host started; nothing was written"
    exit "$status_interrupted"
  fi
  wine_console_interrupt
}
phase=before
trap on_interrupt INT TERM HUP
build="$root/build/windows"

(cd "$root" && scripts/install-deps.sh) >&2 || fail "installing the tools failed"
build windows vagrel vagrel-host || fail "building vagrel.dll and vagrel-host.exe failed"
build native vagrel-host-arguments || fail "building the host's argument check failed"

# Without a display the run is headless. The host's own reading of the arguments, built
# natively, answers --help and reports a wrong argument before the display and Wine start.
mode=()
[ -n "${DISPLAY:-}" ] || mode=(--headless)
# The commands the host prints (a replay, an argument's --help) name this script as typed here.
export VAGREL_HOST_RUN_SCRIPT="$0"
answer="$("$root/build/native/vagrel-host-arguments" "${mode[@]}" "$@")" || exit $?
if [ -n "$answer" ]; then
  printf '%s\n' "$answer"
  exit 0
fi

own_session=no
[ -n "${DISPLAY:-}" ] || own_session=yes
wine_session_use "$build" || exit "$status_own_failure"
if [ "$own_session" = yes ]; then
  # No window manager runs on the virtual display: the host has Wine draw its title bars, whose
  # buttons are glyphs of Wine's own symbol font, which this Wine finds only in the prefix.
  fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ -d "$fonts" ] && [ ! -f "$fonts/marlett.ttf" ]; then
    cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
  fi
fi

# The host answers Ctrl-C itself once it says so by making the ready file (a Windows path for
# it: Z: is the root of this system under Wine).
ready="$(mktemp -d)" || fail "no temporary folder"
trap 'rm -rf "$ready"' EXIT
phase=host
VAGREL_HOST_READY_FILE="Z:$ready/ready" wine_console_start --ready "$ready/ready" \
  wine "$build/vagrel-host.exe" "${mode[@]}" "$@" || fail "no temporary folder for the host's output"
wine_console_wait
exit $?
