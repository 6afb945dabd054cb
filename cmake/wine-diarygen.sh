#!/bin/sh
# Runs diarygen.exe under Wine (wine-run.sh) as if it were the program of this system, for the
# end-to-end tests and bench/compare.sh: its exit status, and its output with the Windows form
# of the current folder's name ("Z:/tmp/site", Wine's drive Z: being the root, in code page 932
# as the exe prints it) written as this system's ("/tmp/site"), and the names of this system's
# files read in UTF-8.
# DIARYGEN_EXE names the exe.
#   cmake/wine-diarygen.sh [ARGUMENT ...]
here=$(cd "$(dirname "$0")" && pwd)
exe=${DIARYGEN_EXE:?DIARYGEN_EXE names diarygen.exe}
current=$(pwd -P)
# Wine reads the names of this system's files, and the command line, in the character set of
# the locale; the tests name their files in UTF-8. The exe's own console encoding does not
# follow the locale.
LC_ALL=C.UTF-8
export LC_ALL
status_file=$(mktemp)
# The folder's name as the exe prints it, in code page 932, and as this system names it.
current_cp932=$(printf '%s' "$current" | iconv -f UTF-8 -t CP932 2>/dev/null || printf '%s' "$current")
to_local_names() { LC_ALL=C sed -u "s#Z:$current_cp932#$current_cp932#g; s#Z:$current#$current#g"; }
if [ /proc/self/fd/1 -ef /proc/self/fd/2 ]; then
  # One stream for both, as the caller gave: their lines keep their order.
  { "$here/wine-run.sh" "$exe" "$@" 2>&1; echo $? >"$status_file"; } | to_local_names
else
  {
    { "$here/wine-run.sh" "$exe" "$@" 2>&1 1>&3 3>&-; echo $? >"$status_file"; } |
      to_local_names >&2
  } 3>&1 | to_local_names
fi
status=$(cat "$status_file")
rm -f "$status_file"
exit "$status"
