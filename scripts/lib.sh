#!/usr/bin/env bash
# The scripts' one library, sourced by each of them: the project's folder; the exit statuses
# and `fail`; the one configure-and-build; the packages' names; and Wine: its environment, a
# session of a virtual display and a prefix, the Windows version it reports, and the way a
# Windows console program runs for a script.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# --- exit statuses and failing -------------------------------------------------------------------
# The same for every program and script of the project: those of host/common/exit_status.h.
# shellcheck disable=SC2034  # for the scripts that source this
{
  status_passed=0        # success
  status_failed=1        # the plug-in failed (a check failed, or it broke the contract)
  status_arguments=2     # wrong arguments
  status_unusable=3      # the plug-in cannot be used (it cannot load, it has no entry)
  status_timed_out=4     # the plug-in did not return in time
  status_own_failure=5   # the script's or the tool's own failure: an install, a build, a display
  status_interrupted=130 # Ctrl-C or SIGTERM, as a shell counts SIGINT
}

script_name="$(basename "$0" .sh)"

# say MESSAGE...: one line on standard error under the script's name.
say() { printf '%s: %s\n' "$script_name" "$*" >&2; }

# fail MESSAGE...: says why the script cannot go on and ends it with its own failure's status;
# fail_check MESSAGE...: the same for a check that found a fault; fail_with STATUS MESSAGE...:
# the same with another status.
fail_with() {
  local status="$1"
  shift
  say "$@"
  exit "$status"
}
fail() { fail_with "$status_own_failure" "$@"; }
fail_check() { fail_with "$status_failed" "$@"; }

# --- building ------------------------------------------------------------------------------------
# build PRESET [TARGET...]: configures the preset's build tree when it has none or the presets
# changed since (ninja configures again by itself when a CMakeLists.txt changed), then builds the
# targets, or everything. What the build says goes to standard error, without ninja's "no work to
# do": standard output is the caller's own answer.
# build_in FOLDER PRESET [TARGET...]: the same in a folder other than the preset's own.
build() { build_in "$root/build/$1" "$@"; }
build_in() {
  local folder="$1" preset="$2"
  shift 2
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  if [ ! -f "$folder/build.ninja" ] || [ "$root/CMakePresets.json" -nt "$folder/CMakeCache.txt" ]; then
    (cd "$root" && cmake --preset "$preset" -B "$folder" >/dev/null) || return 1
  fi
  (cd "$root" && cmake --build "$folder" "${targets[@]}" 2>&1) |
    { grep -vx 'ninja: no work to do\.' >&2 || true; }
  return "${PIPESTATUS[0]}"
}

# --- packages ------------------------------------------------------------------------------------
# package_zip NAME: the zip that scripts/package.sh makes of the package NAME (vagrel, the
# plug-in; vagrel-plugin-kit, the plug-in author's kit), named with the version that the version
# resource and the dialog carry.
package_zip() {
  local version
  version="$(sed -n 's/^#define VAGREL_VERSION_TEXT "\([^"]*\)"$/\1/p' "$root/resources/resource_ids.h")"
  [ -n "$version" ] || return 1
  echo "dist/$1-$version-win32.zip"
}

# --- Wine ----------------------------------------------------------------------------------------
# The environment of every Windows program started from now on: quiet unless WINEDEBUG says
# otherwise, and without the .NET and HTML engines, which nothing here needs and whose installers
# a new prefix would otherwise ask for. Nor the USB and HID bus drivers: Wine 8's driver host can
# load one before its plug-and-play manager has started, and then faults on a null driver object
# ("page fault on write access to 00000004") as a session starts on a busy machine, into the
# standard error of the program that started the session. wine_use_prefix FOLDER: and the prefix
# in FOLDER/wineprefix.
wine_environment() {
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="mscoree,mshtml,wineusb.sys,winebus.sys="
  # Wine reads a command line's words and the file names it meets in the locale's character set:
  # in one that is not UTF-8 (C, POSIX) a path with a non-ASCII letter reaches the program as
  # another path.
  [ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8
}
wine_use_prefix() {
  export WINEPREFIX="$1/wineprefix"
  wine_environment
}

# A session: one virtual display and one prefix for every Windows program of a command, so that
# the wineserver keeps the display it started with. wine_session_start FOLDER starts one with the
# prefix in FOLDER (making the prefix when there is none) and exports DISPLAY, WINEPREFIX and
# VAGREL_WINE_SESSION, which tells the scripts run inside to use it; when it cannot, it says why
# in one line and returns 1.
#
# A keeper runs the session: a process in a session of its own, which a terminal's Ctrl-C and
# hangup do not reach. It holds FOLDER/wine-session.lock while the session lasts (one session per
# prefix at a time: the next one waits), records its own and the display's process ids in
# FOLDER/wine-session.pids, and ends the prefix's Wine and the display as soon as the shell that
# started the session has ended, however it ended, or at wine_session_stop. So nothing is left
# running after any command, and a command that has said its last line need not wait for Wine.
wine_session_start() {
  local folder="$1" owner="$BASHPID" display_file waited=0
  mkdir -p "$folder" || return 1 # Wine makes the prefix, not the folders above it
  wine_use_prefix "$folder"
  display_file="$(mktemp)" || return 1
  # shellcheck disable=SC2016 # for the keeper's bash to expand
  setsid bash -c '. "$0" && wine_session_keeper "$@"' "${BASH_SOURCE[0]}" \
    "$owner" "$folder" "$display_file" </dev/null >/dev/null 2>&1 &
  wine_session_keeper_pid=$!
  # Within a second or so, unless the session before on this prefix is still running.
  until [ -s "$display_file" ]; do
    if ! kill -0 "$wine_session_keeper_pid" 2>/dev/null; then
      say "the virtual display (Xvfb) did not start; try it by hand: Xvfb :99"
      return 1
    fi
    if [ "$waited" -eq 100 ] && ! flock -n "$folder/wine-session.lock" true 2>/dev/null; then
      say "waiting for the Wine session of another command in $folder to end"
    elif [ "$waited" -ge 6000 ]; then
      say "the Wine session of another command in $folder did not end within 120 s"
      return 1
    fi
    sleep 0.02
    waited=$((waited + 1))
  done
  DISPLAY=":$(head -n1 "$display_file")"
  export DISPLAY
  export VAGREL_WINE_SESSION="$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "creating the Wine prefix in $WINEPREFIX, once (it takes a minute)"
    wineboot -i >/dev/null 2>&1 || true
  fi
  # A program of the prefix may still be ending: a window of a user's, or the new prefix's.
  timeout 120 wineserver -w || true
}

# Ends the session now and waits until its Wine and display have ended.
wine_session_stop() {
  [ -n "${wine_session_keeper_pid:-}" ] || return 0
  kill -TERM "$wine_session_keeper_pid" 2>/dev/null
  wait "$wine_session_keeper_pid" 2>/dev/null
  wine_session_keeper_pid=""
}

# The keeper (see wine_session_start), in a bash of its own.
wine_session_keeper() {
  local owner="$1" folder="$2" display_file="$3" xvfb watch="" stopping=no
  trap 'stopping=yes; [ -z "$watch" ] || kill "$watch" 2>/dev/null' TERM
  exec 9>"$folder/wine-session.lock"
  flock 9
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 9>&- &
  xvfb=$!
  printf 'keeper %s\nxvfb %s\n' "$BASHPID" "$xvfb" >"$folder/wine-session.pids"
  while [ ! -s "$display_file" ] && kill -0 "$xvfb" 2>/dev/null; do sleep 0.02; done
  if [ -s "$display_file" ] && [ "$stopping" = no ]; then
    tail --pid="$owner" -s 0.1 -f /dev/null 9>&- &
    watch=$!
    [ "$stopping" = no ] || kill "$watch"
    wait "$watch"
  fi
  wineserver -k 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait "$xvfb"
  rm -f "$display_file"
}

# For a command that runs Windows programs (run.sh, validate.sh): inside a session of a caller's
# (the test command's), that session; on a display of the user's, the prefix in FOLDER; otherwise
# a session of its own, which ends with the command.
wine_session_use() {
  if [ -n "${VAGREL_WINE_SESSION:-}" ] && [ -n "${DISPLAY:-}" ]; then
    export WINEPREFIX="$VAGREL_WINE_SESSION"
    wine_environment
  elif [ -n "${DISPLAY:-}" ]; then
    wine_use_prefix "$1"
  else
    wine_session_start "$1"
  fi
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
        say "the Wine prefix $WINEPREFIX still sets a Windows version"
        return 1
      fi
      ;;
    winxp)
      timeout 60 wine reg add "$key" /v Version /t REG_SZ /d winxp /f >/dev/null 2>&1
      case "$(wine_windows_version)" in
        *" 5.1."*) ;;
        *)
          say "Wine does not report Windows XP (5.1) after the switch in $WINEPREFIX"
          return 1
          ;;
      esac
      ;;
    *)
      say "wine_set_windows_version knows winxp and default, not $1"
      return 1
      ;;
  esac
}

# under_windows_xp COMMAND...: runs the command with Wine reporting Windows XP to the prefix's
# programs, then sets Wine back to its default whatever came of the command.
under_windows_xp() {
  wine_set_windows_version winxp || return 1
  echo "   (Wine reports $(wine_windows_version))"
  local status=0
  "$@" || status=1
  wine_set_windows_version default || status=1
  return "$status"
}

# A Windows console program run for a script.
#
# wine_console_start [--ready FILE] COMMAND...: starts COMMAND (wine and a program, or a wrapper
# of it) with no standard input, and with its standard output and error reaching ours line by
# line through files: given a terminal, Wine would put a console of its own in between, which
# draws every character wrapped in cursor codes; and a pipe would stay open as long as the Wine
# services the program started, which inherit it, run. It runs in a session of its own, so that
# a terminal's Ctrl-C reaches it only as passed on below, with SIGINT as Wine expects it, not
# ignored as in the background of a script.
#
# wine_console_interrupt, from the caller's trap, asks for the program to be interrupted (also
# just before it starts), and wine_console_wait waits for the program's end and returns its
# status, passing an interruption on as it comes: with --ready, the program makes FILE once it
# answers Ctrl-C itself (before that, Wine ends it without a word and with status 0), and the
# interruption goes to the program alone once FILE is there; without --ready, it goes at once to
# the program's whole process group, and SIGKILL follows if the group has not ended within 3 s.
# wine_console_interrupted says whether an interruption reached the program before it ended.
wine_console_ended=no wine_console_interruption=none
wine_console_start() {
  wine_console_ready=""
  if [ "$1" = --ready ]; then
    wine_console_ready="$2"
    shift 2
  fi
  wine_console_files="$(mktemp -d)" || return 1
  : >"$wine_console_files/output"
  : >"$wine_console_files/errors"
  setsid env --default-signal=INT "$@" </dev/null \
    >"$wine_console_files/output" 2>"$wine_console_files/errors" &
  wine_console_pid=$!
  # Each relay ends once the program has ended and what it wrote is passed on.
  tail -c +1 -s 0.05 --pid="$wine_console_pid" -f "$wine_console_files/output" &
  wine_console_relays=("$!")
  tail -c +1 -s 0.05 --pid="$wine_console_pid" -f "$wine_console_files/errors" >&2 &
  wine_console_relays+=("$!")
}

# wine_console_run COMMAND...: started and waited for, by a caller that passes no interruption on.
wine_console_run() {
  wine_console_start "$@"
  wine_console_wait
}

wine_console_interrupt() {
  [ "$wine_console_ended" = no ] || return 0
  [ "$wine_console_interruption" != none ] || wine_console_interruption=asked
}

wine_console_interrupted() { [ "$wine_console_interruption" = passed ]; }

wine_console_wait() {
  local status deadline="" relay
  # The program is looked at every 50 ms, not waited for with `wait`: a signal for the caller's
  # trap that comes just as bash reaps the program inside `wait` can leave bash waiting for it
  # for ever (about one Ctrl-C in ten typed as the program ended, on a loaded machine).
  while kill -0 "$wine_console_pid" 2>/dev/null; do
    if [ "$wine_console_interruption" = asked ]; then
      if [ -z "$wine_console_ready" ]; then
        kill -INT -- "-$wine_console_pid" 2>/dev/null
        wine_console_interruption=passed
        deadline=$((SECONDS + 3))
      elif [ -e "$wine_console_ready" ]; then
        kill -INT "$wine_console_pid" 2>/dev/null
        wine_console_interruption=passed
      fi
    fi
    if [ -n "$deadline" ] && [ "$SECONDS" -ge "$deadline" ]; then
      kill -KILL -- "-$wine_console_pid" 2>/dev/null
      deadline=""
    fi
    sleep 0.05
  done
  wait "$wine_console_pid" 2>/dev/null
  status=$?
  wine_console_ended=yes
  for relay in "${wine_console_relays[@]}"; do
    while kill -0 "$relay" 2>/dev/null; do sleep 0.05; done
  done
  wait "${wine_console_relays[@]}" 2>/dev/null
  rm -rf "$wine_console_files"
  return "$status"
}
