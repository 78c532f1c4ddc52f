#!/usr/bin/env bash
# Checks a plug-in against the host contract with vagrel-validate.exe under Wine:
#   scripts/validate.sh PLUGIN.dll [--strict] [--vagrel] [--check NAME[,NAME...]] [--seed N]
#                      [--stall-limit S] [--junit FILE]
#   scripts/validate.sh --help | --list
# Paths are taken as typed, from the folder you run it in (Wine starts the validator there), and
# the command that repeats a check is this script as you ran it. Builds what is missing, starts a
# virtual display when DISPLAY is not set (and the Wine prefix in build/windows), and exits with
# the validator's status (host/common/exit_status.h): 0 no check failed, 1 one did, 2 wrong
# arguments, 3 the plug-in cannot be used at all, 5 the validator's own failure; or 5 when the
# tools could not be installed, the validator built or the display started, and 130 when
# interrupted before the verdict.
set -uo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck disable=SC2317 # the trap's
on_interrupt() {
  if [ "$phase" = before ]; then
    say "interrupted before the validator started; nothing was checked"
    exit "$status_interrupted"
  fi
  wine_console_interrupt
}
phase=before
trap on_interrupt INT TERM HUP
build="$root/build/windows"
# The command that repeats a check names this script as typed here.
export VAGREL_VALIDATE_SCRIPT="$0"

(cd "$root" && scripts/install-deps.sh) >&2 || fail "installing the tools failed"
build windows vagrel-validate vagrel || fail "building vagrel-validate.exe failed"
wine_session_use "$build" || exit "$status_own_failure"

phase=validator
wine_console_start wine "$build/vagrel-validate.exe" "$@" ||
  fail "no temporary folder for the validator's output"
wine_console_wait
status=$?
if wine_console_interrupted; then
  say "interrupted before the verdict; the checks above ran, the others not"
  exit "$status_interrupted"
fi
exit "$status"
