#!/bin/sh
# Runs a 32-bit Windows program under Wine with the build tree's own prefix.
# The test script starts the virtual display and creates the prefix once per run;
# run by hand, this falls back to a prefix beside the build directory.
: "${WINEPREFIX:=$(pwd)/wineprefix}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
