#!/usr/bin/env bash
# Runs two builds of diarygen side by side on the same synthetic site and fails unless both
# print the same lines and leave byte-identical trees: the first run, an unchanged run, and a
# run after one newer entry was added.
#   bench/compare.sh REFERENCE_BINARY CANDIDATE_BINARY [N] [WORK_FOLDER] [--tricky]
# --tricky sprinkles format sequences and placeholders into the entries (see make_site.py).
set -euo pipefail

reference=$(realpath "$1")
candidate=$(realpath "$2")
n=${3:-300}
work=${4:-$(mktemp -d)}
tricky=${5:-}
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$work"
python3 "$here/make_site.py" "$n" "$work/a" $tricky
rm -rf "$work/b"
cp -a "$work/a" "$work/b"

# Both run in the same folder, as the paths they print are compared.
run_in_site() {
  local tree=$1 binary=$2
  mv "$work/$tree" "$work/site"
  (cd "$work/site" && "$binary" </dev/null >"$work/$tree.out" 2>&1) || true
  mv "$work/site" "$work/$tree"
}

step() {
  local name=$1
  run_in_site a "$reference"
  run_in_site b "$candidate"
  if ! cmp -s "$work/a.out" "$work/b.out"; then
    echo "$name: console output differs"
    diff "$work/a.out" "$work/b.out" | head -20
    exit 1
  fi
  if ! diff -r "$work/a" "$work/b" >/dev/null; then
    echo "$name: files differ"
    diff -rq "$work/a" "$work/b" | head -20
    exit 1
  fi
  echo "$name: same ($(grep -c '^write' "$work/a.out") written, $(grep -c '^skip' "$work/a.out") skipped)"
}

step "first run"
step "unchanged run"
python3 "$here/make_site.py" --add-newest "$work/a"
python3 "$here/make_site.py" --add-newest "$work/b"
step "one entry added"
