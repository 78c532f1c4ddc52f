#!/usr/bin/env bash
# Checks a plug-in against the host contract with vagrel-validate.exe under Wine:
#   scripts/validate.sh PLUGIN.dll [--vagrel] [--check NAME[,NAME...]] [--seed N] [--stall-limit S]
#   scripts/validate.sh --help | --list
# The plug-in's path is taken as typed, from the folder you run it in. Builds what is missing,
# starts a virtual display when DISPLAY is not set (and the Wine prefix in build/windows), and
# exits with the validator's status (host/common/exit_status.h): 0 no check failed, 1 one did,
# 2 wrong arguments, 3 the plug-in cannot be used at all, 5 the validator's own failure; this
# script's own failures (installing, building, the display) are 5 as well.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/windows"

fail() {
  echo "validate: $*" >&2
  exit 5
}

# The plug-in's path as the user typed it becomes an absolute one, which Wine maps to its Z:
# drive; the values of the options stay as they are.
args=()
takes_value=""
for arg in "$@"; do
  if [ -z "$takes_value" ] && [ "${arg#-}" = "$arg" ] && [ "${arg#/}" = "$arg" ]; then
    arg="$PWD/$arg"
  fi
  case "$arg" in
    --check | --seed | --stall-limit) takes_value=yes ;;
    *) takes_value="" ;;
  esac
  args+=("$arg")
done

# shellcheck source=scripts/wine-session.sh
. "$root/scripts/wine-session.sh"
(cd "$root" && scripts/install-deps.sh) || fail "installing the tools failed"
build_targets windows vagrel-validate vagrel || fail "building vagrel-validate.exe failed"

wine_use_prefix "$build"
if [ -z "${DISPLAY:-}" ]; then
  trap wine_session_stop EXIT
  wine_session_start "$build" || fail "the virtual display could not be started"
fi
wine "$build/vagrel-validate.exe" "${args[@]}"
