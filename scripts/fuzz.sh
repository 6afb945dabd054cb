#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang++ (AddressSanitizer, UndefinedBehavior-
# Sanitizer, LeakSanitizer), runs each over its seed corpus (ctest -L fuzz), then fuzzes each for
# a bounded time, starting from a copy of its seed corpus in a temporary folder, so the
# repository stays as it is. Fails on any crash, leak, timeout or property violation; the input
# that caused it is kept and named.
#   fuzz.sh [seconds per target, default 30]   (DIARYGEN_JOBS bounds the parallel build)
# The compiler is the first of $CXX, clang++-N (newest first) and clang++ that links a fuzz
# target, that is, whose libFuzzer runtime is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=build-fuzz
targets=(config_parser entry_parser placeholder entry_time page_assembly)

work=$(mktemp -d "${TMPDIR:-/tmp}/diarygen-fuzz-XXXXXX")
# The files the targets write for each input (entry files, whole sites) go to a folder in memory
# where there is one: on a disk file system, making and removing them costs more than the rest.
scratch=$(mktemp -d /dev/shm/diarygen-fuzz-XXXXXX 2>/dev/null) || scratch="$work/tmp"
trap 'rm -rf "$work" "$scratch"' EXIT
mkdir -p "$scratch" "$work/found"

fuzzing_compiler() {
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
    >"$work/probe.cpp"
  local cxx
  for cxx in ${CXX:-} $(compgen -c clang++- | sort -u | sort -t- -k2 -rn) clang++; do
    if command -v "$cxx" >/dev/null &&
      "$cxx" -fsanitize=fuzzer,address,undefined "$work/probe.cpp" -o "$work/probe" 2>/dev/null; then
      echo "$cxx"
      return
    fi
  done
  echo "no clang++ with libFuzzer found (scripts/install-deps.sh test installs clang-14)" >&2
  return 1
}
cxx=$(fuzzing_compiler)
echo "fuzzing with $cxx"

cmake -S . -B "$build" -DDIARYGEN_FUZZ=ON -DDIARYGEN_TESTS=OFF -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"${DIARYGEN_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"
ctest --test-dir "$build" -L fuzz --output-on-failure

failed=()
for target in "${targets[@]}"; do
  corpus="$work/corpus-$target"
  cp -r "fuzz/corpus/$target" "$corpus"
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  log="$work/$target.log"
  echo "fuzzing $target for ${seconds}s"
  if TMPDIR="$scratch" "$build/fuzz/fuzz_$target" "$corpus" "${dict[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/found/$target-" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    echo "  $target: ${runs:-?} runs (${rate:-?}/s), $coverage, corpus $(ls "$corpus" | wc -l)" \
      "inputs, nothing found"
  else
    echo "  $target FAILED:"
    grep -E 'ERROR|property violated|SUMMARY|Test unit written' "$log" | sed 's/^/    /' || true
    for artifact in "$work/found/$target-"*; do
      [ -e "$artifact" ] || continue
      mkdir -p "$build/fuzz-found"
      cp "$artifact" "$build/fuzz-found/"
      echo "    input kept as $build/fuzz-found/$(basename "$artifact")"
    done
    tail -n 40 "$log" | sed 's/^/    | /'
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "fuzzing found nothing"
