#!/bin/sh
# Runs a 32-bit Windows program under Wine with the build tree's own prefix.
# The test script starts the virtual display and creates the prefix once per run;
# run by hand, this falls back to a prefix beside the build directory.
: "${WINEPREFIX:=$(pwd)/wineprefix}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
# The same programs left out as scripts/wine-session.sh leaves out, for the reasons it gives.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml,wineusb.sys,winebus.sys=}"
exec wine "$@"
