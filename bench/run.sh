#!/usr/bin/env bash
# Times diarygen on synthetic sites of 1,000, 10,000 and 50,000 entries, side by side with what
# the file system itself needs for the same trees, and prints medians (min-max), the ratios to
# those floors, the cost per entry and the peak memory.
#
#   bench/run.sh [N ...]          default: 1000 10000 50000
#
# Environment: DIARYGEN (the binary; default: a Release build in build-bench), BENCH_WORK
# (the work folder; default /tmp/diarygen-bench, several GB at 50,000 entries), RUNS (runs per
# measurement; default 10, 3 at 50,000 entries).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1000 10000 50000)
work=${BENCH_WORK:-/tmp/diarygen-bench}

install_missing() {
  local missing=()
  command -v hyperfine >/dev/null || missing+=(hyperfine)
  [ -x /usr/bin/time ] || missing+=(time)
  command -v python3 >/dev/null || missing+=(python3)
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
}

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

# hyperfine with the shared options; the last argument is the command, the JSON goes to $1.
measure() {
  local json=$1 runs=$2
  shift 2
  hyperfine --style none --runs "$runs" --export-json "$json" "$@" >/dev/null
}

fresh_output='rm -rf out && mkdir -p out/category out/month && cp config.initial config.txt'

for n in "${sizes[@]}"; do
  runs=${RUNS:-$([ "$n" -ge 50000 ] && echo 3 || echo 10)}
  site="$work/site-$n"
  echo "== $n entries: making the site" >&2
  python3 "$here/make_site.py" "$n" "$site"
  cd "$site"
  cp config.txt config.initial
  entry_bytes=$(find src -type f -printf '%s\n' | awk '{s += $1} END {print s}')
  run="$DIARYGEN </dev/null >/dev/null"

  echo "   first run" >&2
  measure "$work/first-$n.json" "$runs" --prepare "$fresh_output && sync" "$run"
  first_rss=$(/usr/bin/time -f %M sh -c "$fresh_output && $run" 2>&1 >/dev/null | tail -1)
  echo "   floor: cp -r to a fresh folder" >&2
  measure "$work/cp-$n.json" "$runs" --prepare "rm -rf ../copy-$n && sync" "cp -r out ../copy-$n"
  rm -rf "../copy-$n"

  echo "   unchanged run" >&2
  measure "$work/unchanged-$n.json" "$runs" --warmup 1 "$run"
  unchanged_rss=$(/usr/bin/time -f %M sh -c "$run" 2>&1 >/dev/null | tail -1)
  echo "   floor: cat of every output file" >&2
  measure "$work/cat-$n.json" "$runs" --warmup 1 \
    "find out -type f -exec cat {} + >/dev/null"

  echo "   one entry added" >&2
  rm -rf ../old-out ../new-out
  cp -a out ../old-out
  cp config.txt config.up-to-date
  python3 "$here/make_site.py" --add-newest .
  restore='rm -rf out && cp -a ../old-out out && cp config.up-to-date config.txt'
  measure "$work/added-$n.json" "$runs" --prepare "$restore && sync" "$run"
  added_rss=$(/usr/bin/time -f %M sh -c "$restore && $run" 2>&1 >/dev/null | tail -1)
  cp -a out ../new-out
  echo "   floor: cp -r onto the old output" >&2
  measure "$work/onto-$n.json" "$runs" --prepare "rm -rf ../onto && cp -a ../old-out ../onto && sync" \
    "cp -r ../new-out/. ../onto/"
  rm -rf ../old-out ../new-out ../onto
  files=$(find out -type f | wc -l)
  out_bytes=$(find out -type f -printf '%s\n' | awk '{s += $1} END {print s}')
  cd "$work"
  echo "$n $entry_bytes $files $out_bytes $first_rss $unchanged_rss $added_rss" >>"$results"
done

python3 - "$work" "$results" <<'EOF'
import json, sys
work, results = sys.argv[1], sys.argv[2]

def stats(name, n):
    with open(f"{work}/{name}-{n}.json") as f:
        r = json.load(f)["results"][0]
    return r["median"], r["min"], r["max"]

def fmt(s):
    return f"{s[0]:.3f} s ({s[1]:.3f}-{s[2]:.3f})"

rows = [line.split() for line in open(results)]
print("| entries | output files / MB | first run | cp -r floor | ratio | unchanged run | cat floor "
      "| ratio | one entry added | cp -r onto old | ratio | peak RSS | 3 x entries + 64 MB |")
print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
per_entry = {}
for n, entry_bytes, files, out_bytes, *rss in rows:
    n = int(n)
    first, cp = stats("first", n), stats("cp", n)
    unchanged, cat = stats("unchanged", n), stats("cat", n)
    added, onto = stats("added", n), stats("onto", n)
    peak = max(int(k) for k in rss) / 1024
    limit = 3 * int(entry_bytes) / 2**20 + 64
    per_entry[n] = first[0] / n
    print(f"| {n:,} | {int(files):,} / {int(out_bytes) / 2**20:.0f} | {fmt(first)} | {fmt(cp)} "
          f"| {first[0] / cp[0]:.2f} | {fmt(unchanged)} | {fmt(cat)} | {unchanged[0] / cat[0]:.2f} "
          f"| {fmt(added)} | {fmt(onto)} | {added[0] / onto[0]:.2f} | {peak:.0f} MB "
          f"| {limit:.0f} MB |")
print()
for n, cost in per_entry.items():
    print(f"first run per entry at {n:,}: {cost * 1e6:.1f} us")
if 1000 in per_entry and 50000 in per_entry:
    print(f"per-entry cost at 50,000 / at 1,000: {per_entry[50000] / per_entry[1000]:.2f}")
EOF
