#!/usr/bin/env bash
# Times diarygen on synthetic sites of 1,000, 10,000 and 50,000 entries, side by side with what
# the file system itself needs for the same trees, and prints medians (min-max), the ratios to
# those floors, the cost per entry and the peak memory.
#
#   bench/run.sh [N ...]          default: 1000 10000 50000
#
# Each run of diarygen is followed by a run of its floor, so that both see the machine in the
# same state:
#   first run         (empty output folder)           floor: cp -r of the output to a new folder
#   unchanged run     (every page skipped)            floor: cat of every output file
#   one entry added   (a newest entry, in a month of  floor: cp -r of the new output onto a copy
#                      its own, put into an up-to-date         of the old one
#                      site: nearly every page changes)
# Peak memory is the largest resident size of the three runs (/usr/bin/time).
#
# Environment: DIARYGEN (the binary; default: a Release build in build-bench), BENCH_WORK
# (the work folder; default /tmp/diarygen-bench; some 5 GB at 50,000 entries), RUNS (runs per
# measurement; default 10, 3 at 50,000 entries).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1000 10000 50000)
work=${BENCH_WORK:-/tmp/diarygen-bench}

source "$here/tools.sh"
install_missing
if [ -z "${DIARYGEN:-}" ]; then
  "$repo/scripts/install-deps.sh" build
  cmake -S "$repo" -B "$repo/build-bench" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$repo/build-bench" -j"$(nproc)" --target diarygen >/dev/null
  DIARYGEN="$repo/build-bench/diarygen"
fi
DIARYGEN=$(realpath "$DIARYGEN")
mkdir -p "$work"
results="$work/results.txt"
: >"$results"

# One timed run of a command after an untimed preparation; prints the seconds.
time_once() {
  local prepare=$1 command=$2
  hyperfine --style none --runs 1 --prepare "$prepare" --export-json "$work/once.json" \
    "$command" >/dev/null
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["results"][0]["times"][0])' \
    "$work/once.json"
}

# Alternates runs of diarygen and of its floor; appends "name seconds" lines to times-N.txt.
measure_pair() {
  local name=$1 prepare=$2 command=$3 floor_name=$4 floor_prepare=$5 floor=$6
  for ((i = 0; i < runs; i++)); do
    echo "$name $(time_once "$prepare" "$command")" >>"$times"
    echo "$floor_name $(time_once "$floor_prepare" "$floor")" >>"$times"
  done
}

for n in "${sizes[@]}"; do
  runs=${RUNS:-$([ "$n" -ge 50000 ] && echo 3 || echo 10)}
  site="$work/site-$n"
  times="$work/times-$n.txt"
  : >"$times"
  echo "== $n entries: making the site" >&2
  python3 "$here/make_site.py" "$n" "$site"
  cd "$site"
  cp config.txt config.initial
  entry_bytes=$(find src -type f -printf '%s\n' | awk '{s += $1} END {print s}')
  run="$DIARYGEN </dev/null >/dev/null"
  fresh='rm -rf out && mkdir -p out/category out/month && cp config.initial config.txt'
  eval "$fresh"
  eval "$run"  # warms the caches; the first timed run then finds the same state as the others

  echo "   first run / cp -r" >&2
  measure_pair first "$fresh && sync" "$run" cp "rm -rf ../copy && sync" "cp -r out ../copy"
  rm -rf ../copy
  first_rss=$(peak_kb "$fresh && $run")

  echo "   unchanged run / cat" >&2
  measure_pair unchanged "true" "$run" cat "true" "find out -type f -exec cat {} + >/dev/null"
  unchanged_rss=$(peak_kb "$run")

  echo "   one entry added / cp -r onto the old output" >&2
  rm -rf ../old-out ../new-out ../onto
  cp -a out ../old-out
  cp config.txt config.up-to-date
  python3 "$here/make_site.py" --add-newest .
  restore='rm -rf out && cp -a ../old-out out && cp config.up-to-date config.txt'
  eval "$restore && $run"
  cp -a out ../new-out
  measure_pair added "$restore && sync" "$run" \
    onto "rm -rf ../onto && cp -a ../old-out ../onto && sync" "cp -r ../new-out/. ../onto/"
  added_rss=$(peak_kb "$restore && $run")
  rm -rf ../old-out ../new-out ../onto

  files=$(find out -type f | wc -l)
  out_bytes=$(find out -type f -printf '%s\n' | awk '{s += $1} END {print s}')
  cd "$work"
  echo "$n $entry_bytes $files $out_bytes $first_rss $unchanged_rss $added_rss" >>"$results"
done

python3 - "$work" "$results" <<'EOF'
import statistics, sys
work, results = sys.argv[1], sys.argv[2]

def stats(n):
    times = {}
    for line in open(f"{work}/times-{n}.txt"):
        name, seconds = line.split()
        times.setdefault(name, []).append(float(seconds))
    return {name: (statistics.median(t), min(t), max(t)) for name, t in times.items()}

def fmt(s):
    return f"{s[0]:.3f} s ({s[1]:.3f}-{s[2]:.3f})"

rows = [line.split() for line in open(results)]
print("| entries | entry files | output files | first run | cp -r | ratio | unchanged run | cat "
      "| ratio | one entry added | cp -r onto old | ratio | peak RSS | 3 x entry files + 64 MB |")
print("|---:|---:|---:|---|---|---:|---|---|---:|---|---|---:|---:|---:|")
per_entry = {}
for n, entry_bytes, files, out_bytes, *rss in rows:
    n = int(n)
    s = stats(n)
    peak = max(int(k) for k in rss) / 1024
    limit = 3 * int(entry_bytes) / 2**20 + 64
    per_entry[n] = {run: s[run][0] / n for run in ("first", "unchanged", "added")}
    print(f"| {n:,} | {int(entry_bytes) / 2**20:.1f} MB | {int(files):,} ({int(out_bytes) / 2**20:.0f} MB) "
          f"| {fmt(s['first'])} | {fmt(s['cp'])} | {s['first'][0] / s['cp'][0]:.2f} "
          f"| {fmt(s['unchanged'])} | {fmt(s['cat'])} | {s['unchanged'][0] / s['cat'][0]:.2f} "
          f"| {fmt(s['added'])} | {fmt(s['onto'])} | {s['added'][0] / s['onto'][0]:.2f} "
          f"| {peak:.0f} MB | {limit:.0f} MB |")
print()
print("| entries | first run per entry | unchanged run per entry | one entry added per entry |")
print("|---:|---:|---:|---:|")
for n, cost in per_entry.items():
    print(f"| {n:,} | {cost['first'] * 1e6:.0f} us | {cost['unchanged'] * 1e6:.0f} us "
          f"| {cost['added'] * 1e6:.0f} us |")
if 1000 in per_entry and 50000 in per_entry:
    ratio = {run: per_entry[50000][run] / per_entry[1000][run] for run in per_entry[1000]}
    print()
    print("per-entry cost at 50,000 / at 1,000: " +
          ", ".join(f"{run} {value:.2f}" for run, value in ratio.items()))
EOF
