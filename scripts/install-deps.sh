#!/usr/bin/env bash
# Installs the Debian packages diarygen needs when they are missing.
#   install-deps.sh build   what building the program needs
#   install-deps.sh test    that, plus what the tests need
#   install-deps.sh windows what the cross build for Windows, its zip and its tests under Wine need
set -euo pipefail

mode=${1:-build}
# The header-only libraries serve both builds (Boost: Regex, Asio and Beast); python3 writes the
# code page 932 tables from glibc iconv (cmake/make_cp932_tables.py).
packages=(cmake make python3 libboost1.81-dev libcli11-dev)
# The hash of the pages written (host/content_hash.h), used inline from its header.
packages+=(libxxhash-dev)
if [ "$mode" = windows ]; then
  # MinGW-w64 with the standard library's threads, Wine to run the programs, googletest's
  # source for the cross compiler.
  packages+=(g++-mingw-w64-x86-64-posix wine64 googletest)
  packages+=(mandoc bsdextrautils)  # scripts/build-windows.sh: the manual as text (col)
else
  packages+=(g++)
fi
if [ "$mode" = test ]; then
  packages+=(libgtest-dev libgmock-dev tzdata chromium python3 python3-feedparser libxml2-utils)
  packages+=(libxml2-dev)  # the feed's unit tests and the page assembly fuzz target read feeds
  packages+=(python3-websocket)  # tests/serve, tests/browser: Chromium's DevTools protocol
  packages+=(clang-14 libclang-rt-14-dev)  # scripts/fuzz.sh: clang++ with libFuzzer
  # The install and package checks: the manual's lint and reader, cpack's dpkg-shlibdeps.
  packages+=(mandoc man-db dpkg-dev file)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "Debian packages: nothing missing"
  exit 0
fi

# One line says what is installed; apt's own output is shown only when it fails.
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Debian packages: installing ${missing[*]}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { "${sudo[@]}" apt-get update -q &&
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
    "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
