#!/usr/bin/env bash
# Installs what is missing, builds both presets and runs both test suites:
# natively with g++, and the 32-bit Windows build under Wine on a virtual display.
set -uo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

scripts/install-deps.sh || exit 1

status=0
echo "== native: build and test"
if cmake --preset native && cmake --build --preset native; then
  ctest --preset native || status=1
else
  status=1
fi

echo "== native: unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
if cmake --preset native-sanitize && cmake --build --preset native-sanitize; then
  ctest --preset native-sanitize || status=1
else
  status=1
fi

echo "== fuzz: the text conversions against their oracles, each for a bounded time"
if cmake --preset fuzz && cmake --build --preset fuzz; then
  ctest --preset fuzz || status=1
else
  status=1
fi

echo "== windows: build and test under Wine"
if cmake --preset windows && cmake --build --preset windows; then
  # shellcheck source=scripts/wine-session.sh
  . scripts/wine-session.sh
  trap wine_session_stop EXIT
  if wine_session_start "$root/build/windows"; then
    ctest --preset windows || status=1
    echo "== windows: the reference host makes a path headless; its OBJ against the model it held"
    scripts/check-host-run.sh || status=1
  else
    status=1
  fi
else
  status=1
fi

if [ "$status" -eq 0 ]; then echo "== all tests passed"; else echo "== some tests FAILED"; fi
exit "$status"
