#!/usr/bin/env bash
# The first command: installs what is missing, builds the 32-bit Windows preset and runs the
# reference host with the freshly built plug-in.
#   With a display, the host's window opens and you work in it.
#   Without one (a server, CI), it starts a virtual display, opens the host, makes one path by
#   answering the dialog with the keyboard, writes out/path.obj, out/model.txt and out/host.png
#   and prints what was added. Any arguments go to the host, e.g.
#     scripts/run.sh --vertices 30 --ratios 0.2 0.2 -0.05 --reference-length 100
# Paths in the arguments, and the out folder, are taken from the folder you run it in.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/windows"

fail() {
  echo "run: $*" >&2
  exit 1
}

(cd "$root" &&
  scripts/install-deps.sh &&
  cmake --preset windows >/dev/null &&
  cmake --build --preset windows --target vagrel vagrel-host) ||
  fail "installing the tools or building vagrel.dll and vagrel-host.exe failed"

if [ -n "${DISPLAY:-}" ]; then
  export WINEPREFIX="$build/wineprefix"
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="mscoree,mshtml="
  exec wine "$build/vagrel-host.exe" "$@"
fi

# shellcheck source=scripts/wine-session.sh
. "$root/scripts/wine-session.sh"
trap wine_session_stop EXIT
wine_session_start "$build" || fail "the virtual display could not be started"

# No window manager runs on the virtual display: let Wine draw the title bars itself, so the
# screenshot shows them; the setting is taken back afterwards for runs with a real display.
# Their buttons are glyphs of Wine's own symbol font, which this Wine finds only in the prefix.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ -d "$fonts" ] && [ ! -f "$fonts/marlett.ttf" ]; then
  cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
fi
x11key='HKCU\Software\Wine\X11 Driver'
timeout 60 wine reg add "$x11key" /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
timeout 300 wine "$build/vagrel-host.exe" --headless "$@"
status=$?
timeout 60 wine reg delete "$x11key" /v Decorated /f >/dev/null 2>&1

# The host says what it wrote, or what went wrong; only a host that never finished needs words.
case "$status" in
  124) fail "the host did not finish within 300 s" ;;
esac
exit "$status"
