#!/usr/bin/env bash
# Runs two builds of diarygen side by side on the same synthetic site and fails unless both
# print the same lines and leave byte-identical trees: the first run, an unchanged run, and a
# run after one newer entry was added. The lists of the files written (out/.diarygen-files) must
# name the same files when both builds keep one, each record in them holding its file's size,
# times and inode; when only one does (a build from before the list), it must name exactly the
# files that build reported as written or skipped.
#   bench/compare.sh REFERENCE_BINARY CANDIDATE_BINARY [N] [WORK_FOLDER] [SITE_OPTION ...]
#   bench/compare.sh --all REFERENCE_BINARY CANDIDATE_BINARY [N] [WORK_FOLDER]
# The site options are make_site.py's: --tricky sprinkles format sequences and placeholders into
# the entries, --utf8 saves the site in UTF-8, --mixed saves every other entry in the other
# encoding, --long-entry LINES makes a site of one entry of that many lines instead of N entries.
# With DIARYGEN_COMPARE_ANY_ORDER=1 the console lines are compared as a set of lines in any
# order, for builds of two systems whose folder listings come in different orders (the warnings
# of entries follow the walk): Linux and diarygen.exe under Wine.
# --all runs every variant (plain, --tricky, --utf8, --tricky --utf8, --mixed in each encoding, a
# long entry in each encoding), each in a folder of its own below WORK_FOLDER, and also checks that the candidate's
# UTF-8 sites hold the same text as their code page 932 counterparts (same_text.py); it goes on
# after a variant fails and exits 1 if any did.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)

compare_all() {
  local reference=$1 candidate=$2 n=${3:-300} work=${4:-$(mktemp -d)}
  local failed=0
  local -A differs=()
  local -a variants=("plain:" "tricky:--tricky" "utf8:--utf8" "tricky-utf8:--tricky --utf8"
                     "mixed:--mixed" "mixed-utf8:--mixed --utf8"
                     "long:--long-entry 5000" "long-utf8:--long-entry 5000 --utf8")
  for variant in "${variants[@]}"; do
    local name=${variant%%:*} options=${variant#*:}
    echo "== $name${options:+ ($options)}"
    # shellcheck disable=SC2086 # the options are words
    "$0" "$reference" "$candidate" "$n" "$work/$name" $options || { failed=1; differs[$name]=1; }
  done
  local -a pairs=("plain utf8" "tricky tricky-utf8" "mixed mixed-utf8" "long long-utf8")
  for pair in "${pairs[@]}"; do
    local cp932=${pair% *} utf8=${pair#* }
    echo "== $utf8 and $cp932: the same text"
    if [ -n "${differs[$cp932]:-}${differs[$utf8]:-}" ]; then
      echo "not compared: the builds differ on one of them"
      continue
    fi
    python3 "$here/same_text.py" "$work/$cp932/b" "$work/$utf8/b" || failed=1
  done
  [ "$failed" -eq 0 ] && echo "every variant: same" || echo "some variant differs"
  return "$failed"
}

if [ "${1:-}" = --all ]; then
  shift
  compare_all "$@"
  exit
fi

reference=$(realpath "$1")
candidate=$(realpath "$2")
n=${3:-300}
work=${4:-$(mktemp -d)}
site_options=("${@:5}")
entries=("$n")
[[ " ${site_options[*]} " == *" --long-entry "* ]] && entries=()

mkdir -p "$work"
python3 "$here/make_site.py" "${entries[@]}" "$work/a" "${site_options[@]}"
rm -rf "$work/b"
cp -a "$work/a" "$work/b"

# Both run in the same folder, as the paths they print are compared.
run_in_site() {
  local tree=$1 binary=$2
  mv "$work/$tree" "$work/site"
  (cd "$work/site" && "$binary" </dev/null >"$work/$tree.out" 2>&1) || true
  mv "$work/site" "$work/$tree"
}

# A list of the files written by its names alone; and, for a list with records, that each record
# holds its file's size, times and inode.
names_of_list() {
  python3 - "$1" <<'PYTHON'
import os, sys
listed = sys.argv[1]
lines = open(listed, "rb").read().split(b"\n")
if lines[0] == b"diarygen-files 2":
    out = os.path.dirname(listed)
    for line in lines[1:-1]:
        name, fields = line.split(b"\t", 1)
        if fields == b"-":
            continue
        size, modified, changed, inode, _ = fields.split(b"\t")
        s = os.stat(os.path.join(os.fsencode(out), name))
        if (int(size), int(modified), int(changed), int(inode)) != (
                s.st_size, s.st_mtime_ns, s.st_ctime_ns, s.st_ino):
            sys.exit(f"{listed}: the record of {name!r} is not its file's")
    lines = [b"diarygen-files 1"] + [line.split(b"\t")[0] for line in lines[1:]]
sys.stdout.buffer.write(b"\n".join(lines))
PYTHON
}

# The lists of the files written: the same names when both trees have one, else the one there
# names what its build reported.
check_lists() {
  local name=$1 list_a="$work/a/out/.diarygen-files" list_b="$work/b/out/.diarygen-files"
  if [[ -e $list_a && -e $list_b ]]; then
    local names_a names_b
    names_a=$(names_of_list "$list_a") && names_b=$(names_of_list "$list_b") ||
      { echo "$name: a list of the files written has a record that is not its file's"; exit 1; }
    [[ $names_a == "$names_b" ]] ||
      { echo "$name: the lists of the files written differ"; exit 1; }
  elif [[ -e $list_a || -e $list_b ]]; then
    local tree=b
    [[ -e $list_a ]] && tree=a
    python3 - "$work/$tree/out/.diarygen-files" "$work/$tree.out" "$work/site/out/" <<'PYTHON' ||
import os, sys
listed, console, out = sys.argv[1:]
out = os.fsencode(out)
lines = open(listed, "rb").read().split(b"\n")
reported = set()
for line in open(console, "rb").read().splitlines():
    for word in (b"write utf8 ", b"write ", b"skip "):
        if line.startswith(word + out):
            reported.add(line[len(word + out):])
            break
names = [line.split(b"\t")[0] for line in lines[1:-1]]
if lines[0] not in (b"diarygen-files 1", b"diarygen-files 2") or lines[-1] != b"" or \
        set(names) != reported:
    sys.exit(1)
PYTHON
      { echo "$name: the list of the files written is not what the run wrote"; exit 1; }
  fi
}

step() {
  local name=$1
  run_in_site a "$reference"
  run_in_site b "$candidate"
  if [ "${DIARYGEN_COMPARE_ANY_ORDER:-0}" = 1 ]; then
    LC_ALL=C sort -o "$work/a.out" "$work/a.out"
    LC_ALL=C sort -o "$work/b.out" "$work/b.out"
  fi
  if ! cmp -s "$work/a.out" "$work/b.out"; then
    echo "$name: console output differs"
    diff "$work/a.out" "$work/b.out" | head -20
    exit 1
  fi
  if ! diff -r -x .diarygen-files "$work/a" "$work/b" >/dev/null; then
    echo "$name: files differ"
    diff -rq -x .diarygen-files "$work/a" "$work/b" | head -20
    exit 1
  fi
  check_lists "$name"
  echo "$name: same ($(grep -c '^write' "$work/a.out") written, $(grep -c '^skip' "$work/a.out") skipped)"
}

step "first run"
step "unchanged run"
python3 "$here/make_site.py" --add-newest "$work/a"
python3 "$here/make_site.py" --add-newest "$work/b"
step "one entry added"
