#!/usr/bin/env bash
# Installs the Debian packages diarygen needs when they are missing.
#   install-deps.sh build   what building the program needs
#   install-deps.sh test    that, plus what the tests need
set -euo pipefail

packages=(g++ cmake make pkg-config libboost1.81-dev libcli11-dev libcpp-httplib-dev)
packages+=(python3)  # cmake/make_cp932_tables.py: the code page 932 tables from glibc iconv
if [ "${1:-build}" = test ]; then
  packages+=(libgtest-dev libgmock-dev tzdata chromium python3 python3-feedparser libxml2-utils)
  packages+=(python3-websocket)  # tests/serve: Chromium's DevTools protocol
  packages+=(clang-14 libclang-rt-14-dev)  # scripts/fuzz.sh: clang++ with libFuzzer
  # The install and package checks: the manual's lint and reader, cpack's dpkg-shlibdeps.
  packages+=(mandoc man-db dpkg-dev file)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
