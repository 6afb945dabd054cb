#!/bin/sh
# Runs a Windows program under Debian's wine64, the emulator of the cross build
# (mingw-w64-x86_64.cmake), in a Wine prefix of its own unless WINEPREFIX names one, without
# Wine's debug lines. Its exit status is the program's.
: "${WINEPREFIX:=${XDG_CACHE_HOME:-$HOME/.cache}/diarygen/wine}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDEBUG
# Wine makes the prefix on its first run, but not the folders above it.
mkdir -p "$(dirname "$WINEPREFIX")"
exec /usr/lib/wine/wine64 "$@"
