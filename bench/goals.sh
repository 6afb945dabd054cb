#!/usr/bin/env bash
# Measures a build of diarygen against its speed goals, side by side in one run, and prints
# each goal with its ratio and PASS or FAIL.
#
#   bench/goals.sh NEW_BINARY REFERENCE_BINARY [N ...]      default N: 10000
#
# On synthetic sites of N entries (make_site.py), code page 932 unless said:
#   first run ÷ cp -r of the output tree                                        ≤ 0.5
#   unchanged run ÷ cat of every output file                                    ≤ 0.3
#   one entry added ÷ copying the new output tree over the old one              ≤ 0.1
#   the same site in UTF-8 ÷ in code page 932, first and unchanged runs         ≤ 1.1
#   CPU time (user + system) ÷ the reference build's, first and unchanged runs  ≤ 1
#   (and, shown beside it without a limit, the same on one thread: diarygen -j 1)
#   peak memory ÷ (3 × the entry files + 64 MB), in each encoding               ≤ 1
#   time per entry at N ÷ at 1,000 entries, each kind of run (N above 1,000)    ≤ 1.2
# and once, on a site of one long entry: 20,000 lines ÷ 5,000 lines, first and unchanged runs,
# in each encoding                                                              ≤ 5
# Times are wall-clock unless CPU is said, each from one hyperfine run after an untimed
# preparation (which ends with sync). The commands being compared run in turn, round after
# round, and a ratio is the median of the rounds' own ratios, so that a drift of the machine's
# speed touches both sides of it. A size of 50,000 or more brings in the 1,000-entry site that
# its cost per entry is held against. diarygen takes a thread for each processor it may use;
# to measure on two processors: taskset -c 0,1 bench/goals.sh ...
#
# Environment: BENCH_WORK (the work folder; default /tmp/diarygen-goals, some 8 GB at 50,000
# entries), RUNS (rounds; default 10, 5 from 50,000 entries), LONG_RUNS (rounds of the long
# entry; default 10).
set -euo pipefail

if [ $# -lt 2 ]; then
  sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tools.sh"
new=$(realpath "$1")
ref=$(realpath "$2")
shift 2
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(10000)
for n in "${sizes[@]}"; do
  if [ "$n" -ge 50000 ] && [[ " ${sizes[*]} " != *" 1000 "* ]]; then
    sizes=(1000 "${sizes[@]}")
    break
  fi
done
work=${BENCH_WORK:-/tmp/diarygen-goals}
long_lines=(5000 20000)

install_missing
rm -rf "$work/runs"
mkdir -p "$work/runs"

# One timed run of a command after an untimed preparation; hyperfine's figures go to FILE.
time_once() {
  local file=$1 prepare=$2 command=$3
  hyperfine --style none --runs 1 --prepare "$prepare" --export-json "$file" "$command" \
    >/dev/null
}

# The shell commands that make a site ready for a first run, and that run a binary in it.
fresh() {
  echo "cd '$1' && rm -rf out && mkdir -p out/category out/month && cp config.initial config.txt && sync"
}
run() {
  echo "cd '$1' && '$2' </dev/null >/dev/null"
}

# make_site.py ARGS into FOLDER, its config.txt kept for the first runs.
new_site() {
  local folder=$1
  shift
  python3 "$here/make_site.py" "$@" "$folder"
  cp "$folder/config.txt" "$folder/config.initial"
}

bytes_below() {
  find "$1" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}'
}

# Rounds of first runs, then rounds of unchanged runs, of every "NAME FOLDER BINARY" given,
# into the folder of figures FIGURES; names get "first-" and "unchanged-" in front. A floor of
# each kind of run, named and measured in turn with the others, may be given as FIRST_FLOOR and
# UNCHANGED_FLOOR ("NAME|PREPARE|COMMAND").
measure_runs() {
  local figures=$1 rounds=$2 first_floor=$3 unchanged_floor=$4
  shift 4
  local cases=("$@") name folder binary
  for item in "${cases[@]}"; do
    read -r name folder binary <<<"$item"
    # Warms the caches, so that the first timed run finds the state of the others.
    sh -c "$(fresh "$folder") && $(run "$folder" "$binary")"
  done
  for kind in first unchanged; do
    local floor=$first_floor
    [ "$kind" = unchanged ] && floor=$unchanged_floor
    for ((r = 0; r < rounds; r++)); do
      for item in "${cases[@]}"; do
        read -r name folder binary <<<"$item"
        local prepare=true
        [ "$kind" = first ] && prepare=$(fresh "$folder")
        time_once "$figures/$kind-$name.$r.json" "$prepare" "$(run "$folder" "$binary")"
      done
      if [ -n "$floor" ]; then
        IFS='|' read -r name prepare command <<<"$floor"
        time_once "$figures/$kind-$name.$r.json" "$prepare" "$command"
      fi
    done
    for item in "${cases[@]}"; do
      read -r name folder binary <<<"$item"
      local command
      command=$(run "$folder" "$binary")
      [ "$kind" = first ] && command="$(fresh "$folder") && $command"
      echo "peak-$kind-$name $(peak_kb "$command")" >>"$figures/facts"
    done
  done
}

measure_size() {
  local n=$1 rounds=$2
  local figures="$work/runs/$n" cp932="$work/site-$n" utf8="$work/site-$n-utf8"
  local reference="$work/site-$n-ref"
  mkdir -p "$figures"
  echo "== $n entries: making the sites" >&2
  new_site "$cp932" "$n"
  new_site "$utf8" "$n" --utf8
  rm -rf "$reference"
  cp -a "$cp932" "$reference"
  echo "entries-new $(bytes_below "$cp932/src")" >>"$figures/facts"
  echo "entries-utf8 $(bytes_below "$utf8/src")" >>"$figures/facts"

  # The reference works on one thread: the new build on one thread does the same work, so that
  # what the threads cost shows apart from what the work costs.
  local one_thread="$work/new-one-thread"
  printf '#!/bin/sh\nexec %q -j 1 "$@"\n' "$new" >"$one_thread"
  chmod +x "$one_thread"

  echo "   first and unchanged runs, $rounds rounds" >&2
  measure_runs "$figures" "$rounds" \
    "cp|rm -rf '$work/copy' && sync|cp -r '$cp932/out' '$work/copy'" \
    "cat|true|find '$cp932/out' -type f -exec cat {} + >/dev/null" \
    "new $cp932 $new" "one $cp932 $one_thread" "utf8 $utf8 $new" "ref $reference $ref"
  rm -rf "$work/copy"
  echo "output-files $(find "$cp932/out" -type f | wc -l)" >>"$figures/facts"
  echo "output-bytes $(bytes_below "$cp932/out")" >>"$figures/facts"

  echo "   one entry added, $rounds rounds" >&2
  local old="$work/old-out" newer="$work/new-out" onto="$work/onto"
  rm -rf "$old" "$newer" "$onto"
  cp -a "$cp932/out" "$old"
  cp "$cp932/config.txt" "$cp932/config.up-to-date"
  python3 "$here/make_site.py" --add-newest "$cp932"
  local restore="cd '$cp932' && rm -rf out && cp -a '$old' out && cp config.up-to-date config.txt && sync"
  sh -c "$restore && $(run "$cp932" "$new")"
  cp -a "$cp932/out" "$newer"
  for ((r = 0; r < rounds; r++)); do
    time_once "$figures/added-new.$r.json" "$restore" "$(run "$cp932" "$new")"
    time_once "$figures/added-onto.$r.json" "rm -rf '$onto' && cp -a '$old' '$onto' && sync" \
      "cp -r '$newer/.' '$onto/'"
  done
  echo "peak-added-new $(peak_kb "$restore && $(run "$cp932" "$new")")" >>"$figures/facts"
  rm -rf "$old" "$newer" "$onto" "$cp932" "$utf8" "$reference"
}

measure_long_entry() {
  local rounds=$1 figures="$work/runs/long" cases=()
  mkdir -p "$figures"
  echo "== one long entry: ${long_lines[*]} lines, $rounds rounds" >&2
  for lines in "${long_lines[@]}"; do
    new_site "$work/long-$lines" --long-entry "$lines"
    new_site "$work/long-$lines-utf8" --long-entry "$lines" --utf8
    rm -rf "$work/long-$lines-ref"
    cp -a "$work/long-$lines" "$work/long-$lines-ref"
    cases+=("new-$lines $work/long-$lines $new" "utf8-$lines $work/long-$lines-utf8 $new"
            "ref-$lines $work/long-$lines-ref $ref")
  done
  measure_runs "$figures" "$rounds" "" "" "${cases[@]}"
  for lines in "${long_lines[@]}"; do
    rm -rf "$work/long-$lines" "$work/long-$lines-utf8" "$work/long-$lines-ref"
  done
}

for n in "${sizes[@]}"; do
  measure_size "$n" "${RUNS:-$([ "$n" -ge 50000 ] && echo 5 || echo 10)}"
done
measure_long_entry "${LONG_RUNS:-10}"

python3 - "$work/runs" "$new" "$ref" "${long_lines[@]}" <<'EOF'
import glob, json, os, statistics, sys

runs_folder, new, ref = sys.argv[1:4]
long_lines = [int(n) for n in sys.argv[4:]]
MB = 2**20


def figures(folder, name):
    """The runs of one command, by round: wall, user + system (cpu), user and system seconds."""
    paths = glob.glob(f"{folder}/{name}.*.json")
    paths.sort(key=lambda p: int(p.rsplit(".", 2)[1]))
    result = []
    for path in paths:
        r = json.load(open(path))["results"][0]
        result.append({"wall": r["times"][0], "user": r["user"], "sys": r["system"],
                       "cpu": r["user"] + r["system"]})
    return result


def facts(folder):
    with open(f"{folder}/facts") as f:
        return {k: int(v) for k, v in (line.split() for line in f)}


def spread(values, unit="s"):
    return f"{statistics.median(values):.3f} {unit} ({min(values):.3f}-{max(values):.3f})"


rows = []


def row(where, goal, measured, against, ratio, limit):
    rows.append((where, goal, measured, against, f"{ratio:.2f}", f"≤ {limit:g}",
                 "PASS" if ratio <= limit else "FAIL"))


def paired(where, goal, folder, a, b, figure, limit=None):
    """A goal's row, or with no limit a row that only shows the ratio."""
    fa, fb = figures(folder, a), figures(folder, b)
    ratio = statistics.median(x[figure] / y[figure] for x, y in zip(fa, fb))
    measured, against = spread([x[figure] for x in fa]), spread([y[figure] for y in fb])
    if limit is None:
        rows.append((where, goal, measured, against, f"{ratio:.2f}", "", ""))
    else:
        row(where, goal, measured, against, ratio, limit)


def peak(where, goal, size_facts, runs, entries):
    kb = max(size_facts[f"peak-{run}"] for run in runs)
    limit = 3 * size_facts[entries] / MB + 64
    row(where, goal, f"{kb / 1024:.0f} MB", f"{limit:.0f} MB", kb / 1024 / limit, 1)


sizes = sorted(int(os.path.basename(p)) for p in glob.glob(f"{runs_folder}/[0-9]*"))
per_entry = {}
for n in sizes:
    folder = f"{runs_folder}/{n}"
    size_facts = facts(folder)
    where = f"{n:,}"
    paired(where, "first run ÷ cp -r of the output", folder, "first-new", "first-cp", "wall", 0.5)
    paired(where, "unchanged run ÷ cat of every output file", folder, "unchanged-new",
           "unchanged-cat", "wall", 0.3)
    paired(where, "one entry added ÷ new output copied over the old", folder, "added-new",
           "added-onto", "wall", 0.1)
    paired(where, "UTF-8 site ÷ code page 932 site, first run", folder, "first-utf8",
           "first-new", "wall", 1.1)
    paired(where, "UTF-8 site ÷ code page 932 site, unchanged run", folder, "unchanged-utf8",
           "unchanged-new", "wall", 1.1)
    paired(where, "CPU ÷ reference's, first run", folder, "first-new", "first-ref", "cpu", 1)
    paired(where, "CPU ÷ reference's, unchanged run", folder, "unchanged-new", "unchanged-ref",
           "cpu", 1)
    paired(where, "(the same, one thread) CPU ÷ reference's, first run", folder, "first-one",
           "first-ref", "cpu")
    paired(where, "(the same, one thread) CPU ÷ reference's, unchanged run", folder,
           "unchanged-one", "unchanged-ref", "cpu")
    peak(where, "peak memory ÷ (3 × entry files + 64 MB), code page 932", size_facts,
         ("first-new", "unchanged-new", "added-new"), "entries-new")
    peak(where, "peak memory ÷ (3 × entry files + 64 MB), UTF-8", size_facts,
         ("first-utf8", "unchanged-utf8"), "entries-utf8")
    per_entry[n] = {kind: statistics.median(x["wall"] for x in figures(folder, f"{kind}-new")) / n
                    for kind in ("first", "unchanged", "added")}
    if n > 1000 and 1000 in per_entry:
        for kind, name in (("first", "first run"), ("unchanged", "unchanged run"),
                           ("added", "one entry added")):
            row(where, f"time per entry ÷ at 1,000 entries, {name}",
                f"{per_entry[n][kind] * 1e6:.0f} µs", f"{per_entry[1000][kind] * 1e6:.0f} µs",
                per_entry[n][kind] / per_entry[1000][kind], 1.2)

long_folder = f"{runs_folder}/long"
short, tall = long_lines
for kind in ("first", "unchanged"):
    for name, label in (("new", "code page 932"), ("utf8", "UTF-8")):
        paired("long entry", f"{tall:,} lines ÷ {short:,} lines, {kind} run, {label}", long_folder,
               f"{kind}-{name}-{tall}", f"{kind}-{name}-{short}", "wall", 5)

cpus = sorted(os.sched_getaffinity(0))
print(f"diarygen speed goals: {new} against the reference {ref}")
print(f"on {len(cpus)} processors ({cpus[0]}-{cpus[-1]})" if len(cpus) > 2 else
      f"on {len(cpus)} processors ({','.join(map(str, cpus))})")
print()
print("| entries | goal | measured | against | ratio | limit | |")
print("|---|---|---|---|---:|---:|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")

print()
print("Where the time goes (medians, seconds; user is diarygen's own work, system the kernel's):")
print()
print("| entries | run | build | wall | user | system |")
print("|---|---|---|---:|---:|---:|")
for where, folder, names in [(f"{n:,}", f"{runs_folder}/{n}", ("new", "one", "utf8", "ref"))
                             for n in sizes] + \
        [(f"{lines:,}-line entry", long_folder,
          (f"new-{lines}", None, f"utf8-{lines}", f"ref-{lines}")) for lines in long_lines]:
    for kind in ("first", "unchanged"):
        for name, label in zip(names, ("new", "new, one thread", "new, UTF-8", "reference")):
            if name is None:
                continue
            runs = figures(folder, f"{kind}-{name}")
            m = {k: statistics.median(x[k] for x in runs) for k in ("wall", "user", "sys")}
            print(f"| {where} | {kind} | {label} | {m['wall']:.3f} | {m['user']:.3f} "
                  f"| {m['sys']:.3f} |")
for n in sizes:
    size_facts = facts(f"{runs_folder}/{n}")
    print(f"\n{n:,} entries: entry files {size_facts['entries-new'] / MB:.1f} MB "
          f"({size_facts['entries-utf8'] / MB:.1f} MB in UTF-8), output "
          f"{size_facts['output-files']:,} files, {size_facts['output-bytes'] / MB:.0f} MB; "
          f"peak memory of the reference {max(size_facts['peak-first-ref'], size_facts['peak-unchanged-ref']) / 1024:.0f} MB")
EOF
