#!/bin/sh
# Runs a Windows program under Debian's wine64, the emulator of the cross build
# (mingw-w64-x86_64.cmake), in a Wine prefix of its own unless WINEPREFIX names one, without
# Wine's debug lines. Its exit status is the program's.
: "${WINEPREFIX:=${XDG_CACHE_HOME:-$HOME/.cache}/diarygen/wine}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDEBUG
# Wine makes the prefix on its first run, but not the folders above it.
mkdir -p "$(dirname "$WINEPREFIX")"
# The Wine server and Wine's own services, started here with no file of the caller's open when
# none runs for the prefix: started by a run, they would hold its output and input open for as
# long as they outlive it, and whoever waits for the end of that output would wait with them.
# One caller at a time starts them; the server stays a minute after its last program.
(
  flock 9
  if /usr/lib/wine/wineserver -p60 </dev/null >/dev/null 2>&1 9>&-; then
    /usr/lib/wine/wine64 cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$WINEPREFIX.lock"
exec /usr/lib/wine/wine64 "$@"
