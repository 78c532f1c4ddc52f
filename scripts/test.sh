#!/usr/bin/env bash
# Installs what is missing, checks the style, builds every preset and runs every test: natively
# with g++ (plain and under the sanitizers), the fuzz targets, and the 32-bit Windows builds of
# g++ and clang under Wine on virtual displays.
#
# The stages that wait rather than compute run beside each other once everything is built: the
# fuzz targets, and three Wine sessions, each with its own virtual display and prefix (the
# validator's full run on vagrel.dll; the clang build's tests; the rest). Most of a Wine test's
# time is a dialog waiting for its keys, and every test is written to hold under load. Each
# side stage's output is printed whole, in order, once all have ended.
# The stage functions are called through beside and in_wine_session, which shellcheck cannot see.
# shellcheck disable=SC2317
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
root="$(pwd)"

scripts/install-deps.sh || exit 1

status=0
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

# configure and build one preset; a failure marks the run and the next stage still runs
build_preset() {
  if cmake --preset "$1" && cmake --build --preset "$1" "${@:2}"; then
    return 0
  fi
  status=1
  return 1
}

# The C++ files of the tree: those git tracks, or in a copy without git every one outside build/.
cpp_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.cpp' '*.h'
  else
    find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0
  fi
}

# beside NAME COMMAND...: runs a stage in the background, its output to a log of its own.
side_stages=()
beside() {
  local name="$1"
  shift
  ("$@" >"$logs/$name" 2>&1 || echo failed >"$logs/$name.failed") &
  side_stages+=("$name")
}

# A Wine session of its own for the commands: a virtual display and the prefix in BUILD_DIR.
in_wine_session() {
  local build_dir="$1"
  shift
  # shellcheck source=scripts/wine-session.sh
  . scripts/wine-session.sh
  trap wine_session_stop EXIT
  # A run that was cut short may have left the prefix on another Windows version.
  wine_session_start "$build_dir" && wine_set_windows_version default && "$@"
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
build_preset native && { ctest --preset native || status=1; }

echo "== native: unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
build_preset native-sanitize && { ctest --preset native-sanitize || status=1; }

echo "== fuzz: build (the targets run beside the Wine stages)"
fuzz_built=no
build_preset fuzz && fuzz_built=yes

# The second compiler: only the library and what its tests need, which takes about half as long
# as the whole tree (that builds cleanly too: cmake --build --preset windows-clang).
echo "== windows-clang: vagrel.dll and its tests built by clang and lld, warnings as errors"
clang_start=$SECONDS
clang_built=no
if build_preset windows-clang --target shipped_code_programs; then
  clang_built=yes
  echo "== windows-clang: built in $((SECONDS - clang_start)) s; the DLL as a loader reads it:"
  scripts/show-dll.sh build/windows-clang/vagrel.dll || status=1
fi

echo "== windows: build"
windows_built=no
if build_preset windows; then
  windows_built=yes
  echo "== windows: vagrel.dll built again from nothing in another folder, compared byte for byte"
  scripts/check-reproducible-build.sh || status=1
  echo "== windows: the release zip made twice and compared, its files and their sums checked"
  scripts/check-package.sh || status=1
fi

fuzz_stage() {
  echo "== fuzz: the text conversions against their oracles and the PE reader, each for a while"
  ctest --preset fuzz
}

validator_stage() {
  echo "== windows: the validator's full run on vagrel.dll, Vagrel's own checks included,"
  echo "   under Wine as $(wine_windows_version), the prefix's default"
  ctest --preset windows -R '^validate_vagrel$'
}

clang_stage() {
  local failed=0
  wine_set_windows_version winxp || return 1
  echo "== windows-clang: the tests of the code in vagrel.dll and the validator's contract checks"
  echo "   on the clang build, under Wine as $(wine_windows_version)"
  ctest --preset windows-clang -L shipped_code || failed=1
  wine_set_windows_version default || failed=1
  return "$failed"
}

[ "$fuzz_built" = no ] || beside fuzz fuzz_stage
if [ "$windows_built" = yes ]; then
  # Its own prefix beside the main one, in the same build tree.
  beside validator in_wine_session "$root/build/windows/validator-session" validator_stage
fi
[ "$clang_built" = no ] || beside clang in_wine_session "$root/build/windows-clang" clang_stage

windows_stage() {
  local failed=0
  echo "== windows: tests under Wine as $(wine_windows_version), the prefix's default"
  # The validator's full run is a side stage of its own; the contract run (label contract_run)
  # is for the clang build.
  ctest --preset windows -LE contract_run -E '^validate_vagrel$' || failed=1
  echo "== windows: the validator's messages: --help, --list, files that cannot load, no display"
  scripts/check-validator-messages.sh || failed=1
  echo "== windows: the reference host makes a path headless; its OBJ against the model it held"
  scripts/check-host-run.sh || failed=1
  if wine_set_windows_version winxp; then
    echo "== windows: the tests of the code in vagrel.dll under Wine as $(wine_windows_version)"
    ctest --preset windows -L shipped_code -LE contract_run || failed=1
  else
    failed=1
  fi
  wine_set_windows_version default || failed=1
  echo "== windows: Wine set back to its default, $(wine_windows_version)"
  return "$failed"
}

if [ "$windows_built" = yes ]; then
  (in_wine_session "$root/build/windows" windows_stage) || status=1
fi

wait
for name in "${side_stages[@]}"; do
  cat "$logs/$name"
  [ ! -e "$logs/$name.failed" ] || status=1
done

if [ "$status" -eq 0 ]; then echo "== all tests passed"; else echo "== some tests FAILED"; fi
exit "$status"
