#!/usr/bin/env bash
# Runs a 32-bit Windows program under Wine with the build tree's own prefix: the Wine session's
# (scripts/lib.sh) when the test command runs the tests; run by hand, the prefix beside the build
# directory.
: "${WINEPREFIX:=$(pwd)/wineprefix}"
export WINEPREFIX
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
wine_environment
exec wine "$@"
