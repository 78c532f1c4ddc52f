#!/usr/bin/env bash
# Prints what a loader reads of a 32-bit Windows DLL first: its size, the versions in its
# headers (the operating system and subsystem versions decide whether Windows XP loads it) and
# every function it imports, by library.
#   scripts/show-dll.sh FILE.dll
# Exit status 0; 2 without exactly one existing file; 3 when the file is no DLL objdump reads.
set -uo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  fail_with "$status_arguments" "usage: scripts/show-dll.sh FILE.dll (an existing 32-bit Windows DLL)"
fi
if ! headers="$(i686-w64-mingw32-objdump -p "$1" 2>&1)"; then
  fail_with "$status_unusable" "objdump cannot read $1: $headers"
fi

echo "$1: $(stat -c %s "$1") bytes"
printf '%s\n' "$headers" | awk '
  $1 == "MajorOSystemVersion" { osMajor = $2 }
  $1 == "MinorOSystemVersion" { osMinor = $2 }
  $1 == "MajorSubsystemVersion" { subsystemMajor = $2 }
  $1 == "MinorSubsystemVersion" { subsystemMinor = $2 }
  $1 == "MajorLinkerVersion" { linkerMajor = $2 }
  $1 == "MinorLinkerVersion" { linkerMinor = $2 }
  $1 == "Subsystem" { subsystem = $0; sub(/^Subsystem[ \t]+[0-9a-fA-F]+[ \t]+/, "", subsystem) }
  /^\tDLL Name: / { library = $3; libraries[++count] = library; next }
  library != "" && /^\t[0-9a-f]+\t +[0-9]+ +[^ ]/ { functions[library] = functions[library] " " $3 }
  /^$/ { library = "" }
  END {
    printf "  headers: operating system %s.%s, subsystem %s.%s %s, linker %s.%s\n",
           osMajor, osMinor, subsystemMajor, subsystemMinor, subsystem, linkerMajor, linkerMinor
    for (i = 1; i <= count; ++i) printf "  imports %s:%s\n", libraries[i], functions[libraries[i]]
  }'
