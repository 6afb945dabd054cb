#!/bin/sh
# Runs a Windows program under Debian's wine64, the emulator of the cross build
# (mingw-w64-x86_64.cmake), in a Wine prefix of its own unless WINEPREFIX names one, without
# Wine's debug lines. Its exit status is the program's.
: "${WINEPREFIX:=${XDG_CACHE_HOME:-$HOME/.cache}/diarygen/wine}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDEBUG
# Wine makes the prefix on its first run, but not the folders above it.
mkdir -p "$(dirname "$WINEPREFIX")"
# The Wine server, started here on its own when none runs for the prefix: one that a run starts
# holds that run's output open for the seconds it outlives it, and whoever reads the output
# would wait for them.
/usr/lib/wine/wineserver -p10 </dev/null >/dev/null 2>&1 || true
exec /usr/lib/wine/wine64 "$@"
