#!/usr/bin/env bash
# Installs whatever the build and the tests need and is missing; installs nothing when all is there.
# Debian: as root (or with sudo), with apt-get. Exit status 0, or 5 when an install failed.
set -uo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/lib.sh"

# libwine-dev gives the native builds Wine's own Windows headers, whose structures keep their
# Windows layout on 64-bit Linux (the PE reader's tests and fuzz target read through them); its
# i386 build rides on the libwine that wine32 already brings.
packages=(
  cmake ninja-build g++ libgtest-dev googletest libbenchmark-dev
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  wine wine32:i386 fonts-wine xvfb xauth locales
  clang libclang-rt-14-dev lld clang-format shellcheck
  libwine-dev:i386
  libfast-float-dev libstb-dev zip unzip python3
)

# One query answers when everything is there, as it is on every run after the first; only
# otherwise is each package looked at.
missing=()
installed="$(dpkg-query -W -f='${db:Status-Status}\n' "${packages[@]}" 2>/dev/null | grep -cx installed || true)"
if [ "$installed" -ne "${#packages[@]}" ]; then
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
fi

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386 || fail "the i386 architecture could not be added (dpkg)"
  fi
  as_root apt-get update -q || fail "apt-get update failed: the package lists could not be read"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" ||
    fail "apt-get could not install: ${missing[*]}"
fi

# The conversion tests check a locale whose decimal separator is a comma.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "note: de_DE.UTF-8 could not be generated"
fi
