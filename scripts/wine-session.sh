#!/usr/bin/env bash
# Sourced by the scripts that run Windows programs: one virtual display and one Wine prefix
# (in the build tree) for the whole run, so that the wineserver keeps the display it started with.
# Defines wine_use_prefix, wine_session_start and wine_session_stop, wine_windows_version and
# wine_set_windows_version for the Windows version Wine reports, and build_targets.

# The prefix in the build tree, quiet, and without the .NET and HTML engines nothing here needs,
# for every Wine program started from now on. Nor the USB and HID bus drivers: Wine 8's driver
# host can load one before its plug-and-play manager has started, and then faults on a null
# driver object ("page fault on write access to 00000004") as a session starts on a busy
# machine, into the standard error of the program that started the session.
wine_use_prefix() {
  export WINEPREFIX="$1/wineprefix"
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="mscoree,mshtml,wineusb.sys,winebus.sys="
}

# Configures a preset once (and again when the presets change), then builds the targets from the
# project folder; ninja's "no work to do" is not news. What the build says goes to standard
# error: standard output is the caller's own answer.
build_targets() {
  local preset="$1" root
  shift
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  if [ ! -f "$root/build/$preset/build.ninja" ] ||
    [ "$root/CMakePresets.json" -nt "$root/build/$preset/CMakeCache.txt" ]; then
    (cd "$root" && cmake --preset "$preset" >/dev/null) || return 1
  fi
  (cd "$root" && cmake --build --preset "$preset" --target "$@" 2>&1) |
    { grep -vx 'ninja: no work to do\.' >&2 || true; }
  return "${PIPESTATUS[0]}"
}

wine_session_start() {
  # Wine makes the prefix, not the folders above it.
  mkdir -p "$1" || return 1
  wine_use_prefix "$1"
  local fdfile
  fdfile="$(mktemp)"
  # In a session of its own: Ctrl-C at the terminal is for the program that runs, which then
  # ends in order, not for the display it is drawing on.
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
  WINE_SESSION_XVFB=$!
  for _ in $(seq 1 500); do
    [ -s "$fdfile" ] && break
    sleep 0.02
  done
  if [ ! -s "$fdfile" ]; then
    echo "error: the virtual display (Xvfb) did not start" >&2
    return 1
  fi
  local display
  display="$(head -n1 "$fdfile")"
  export DISPLAY=":$display"
  rm -f "$fdfile"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix in $WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
  fi
  timeout 120 wineserver -w || true
}

wine_session_stop() {
  wineserver -k 2>/dev/null || true
  if [ -n "${WINE_SESSION_XVFB:-}" ]; then
    kill "$WINE_SESSION_XVFB" 2>/dev/null || true
    wait "$WINE_SESSION_XVFB" 2>/dev/null || true
  fi
}

# The same, for a command that has said all it had to say: Wine takes most of a second to end,
# and the caller need not wait for it. A session started meanwhile in the same prefix waits
# until this one's Wine has ended (wine_session_start waits for the prefix's wineserver).
wine_session_stop_in_background() {
  (wine_session_stop) </dev/null >/dev/null 2>&1 &
  disown
}

# The Windows version that programs in the prefix are told (GetVersionEx), as `ver` prints it.
wine_windows_version() {
  timeout 60 wine cmd /c ver 2>/dev/null | tr -d '\r' | sed '/^$/d'
}

# Makes Wine tell the programs started from now on in the prefix that they run on Windows XP
# ("winxp") or on Wine's own default Windows ("default"), and confirms the change took.
wine_set_windows_version() {
  local key='HKCU\Software\Wine'
  case "$1" in
    default)
      timeout 60 wine reg delete "$key" /v Version /f >/dev/null 2>&1
      if timeout 60 wine reg query "$key" /v Version >/dev/null 2>&1; then
        echo "error: the Wine prefix still sets a Windows version" >&2
        return 1
      fi
      ;;
    winxp)
      timeout 60 wine reg add "$key" /v Version /t REG_SZ /d winxp /f >/dev/null 2>&1
      case "$(wine_windows_version)" in
        *" 5.1."*) ;;
        *)
          echo "error: Wine does not report Windows XP (5.1) after the switch" >&2
          return 1
          ;;
      esac
      ;;
    *)
      echo "error: wine_set_windows_version knows winxp and default, not $1" >&2
      return 1
      ;;
  esac
}
