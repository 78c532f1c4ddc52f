#!/usr/bin/env bash
# Installs what is missing, builds both presets and runs both test suites:
# natively with g++, and the 32-bit Windows build under Wine on a virtual display.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
root="$(pwd)"

scripts/install-deps.sh || exit 1

status=0

# configure, build and test one preset; a failure marks the run and the next stage still runs
run_preset() {
  if cmake --preset "$1" && cmake --build --preset "$1"; then
    ctest --preset "$1" || status=1
  else
    status=1
  fi
}

# The C++ files of the tree: those git tracks, or in a copy without git every one outside build/.
cpp_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.cpp' '*.h'
  else
    find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0
  fi
}

echo "== style: every C++ file as clang-format writes it (.clang-format)"
if ! cpp_files | xargs -0 clang-format --dry-run --Werror; then
  echo "style: the files above differ from what clang-format writes: run clang-format -i on them"
  status=1
fi

echo "== style: shellcheck on the scripts"
if ! shellcheck scripts/*.sh .ci/run cmake/wine-run.sh; then
  echo "style: shellcheck finds the problems above; its wiki page for each code says how to fix it"
  status=1
fi

echo "== native: build and test"
run_preset native

echo "== native: unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
run_preset native-sanitize

echo "== fuzz: the text conversions against their oracles and the PE reader, each for a while"
run_preset fuzz

# The second compiler: only the library and what its tests need, which takes about half as long
# as the whole tree (that builds cleanly too: cmake --build --preset windows-clang).
echo "== windows-clang: vagrel.dll and its tests built by clang and lld, warnings as errors"
clang_start=$SECONDS
clang_built=no
if cmake --preset windows-clang && cmake --build --preset windows-clang --target shipped_code_programs; then
  clang_built=yes
  echo "== windows-clang: built in $((SECONDS - clang_start)) s; the DLL as a loader reads it:"
  scripts/show-dll.sh build/windows-clang/vagrel.dll || status=1
else
  status=1
fi

echo "== windows: build"
if cmake --preset windows && cmake --build --preset windows; then
  echo "== windows: vagrel.dll built again from nothing in another folder, compared byte for byte"
  scripts/check-reproducible-build.sh || status=1
  echo "== windows: the release zip made twice and compared, its files and their sums checked"
  scripts/check-package.sh || status=1
  # shellcheck source=scripts/wine-session.sh
  . scripts/wine-session.sh
  trap wine_session_stop EXIT
  # A run that was cut short may have left the prefix on another Windows version.
  if wine_session_start "$root/build/windows" && wine_set_windows_version default; then
    echo "== windows: tests under Wine as $(wine_windows_version), the prefix's default"
    # The full validator run with Vagrel's own checks covers the contract run (label
    # contract_run), which is for the clang build.
    ctest --preset windows -LE contract_run || status=1
    echo "== windows: the validator's messages: --help, --list, files that cannot load, no display"
    scripts/check-validator-messages.sh || status=1
    echo "== windows: the reference host makes a path headless; its OBJ against the model it held"
    scripts/check-host-run.sh || status=1
    if wine_set_windows_version winxp; then
      echo "== windows: the tests of the code in vagrel.dll under Wine as $(wine_windows_version)"
      ctest --preset windows -L shipped_code -LE contract_run || status=1
      if [ "$clang_built" = yes ]; then
        echo "== windows-clang: the same tests and the validator's contract checks on the clang"
        echo "   build, under Wine as $(wine_windows_version)"
        ctest --preset windows-clang -L shipped_code || status=1
      fi
    else
      status=1
    fi
    wine_set_windows_version default || status=1
    echo "== windows: Wine set back to its default, $(wine_windows_version)"
  else
    status=1
  fi
else
  status=1
fi

if [ "$status" -eq 0 ]; then echo "== all tests passed"; else echo "== some tests FAILED"; fi
exit "$status"
