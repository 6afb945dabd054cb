#!/usr/bin/env bash
# Builds diarygen and its tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every unit and end-to-end test; runs the tests of the run's threads with ThreadSanitizer;
# builds it again with every fast path's plain counterpart in its place (-DDIARYGEN_PLAIN=ON),
# runs the end-to-end tests on that build and bench/compare.sh of the two builds; then the
# Windows build's tests under Wine (scripts/test-windows.sh), then runs every fuzz target for
# half a minute (scripts/fuzz.sh). Fails on any failure. DIARYGEN_JOBS
# (default: every core) bounds the parallel builds and tests, on a machine shared with others.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

jobs=${DIARYGEN_JOBS:-$(nproc)}
cmake -S . -B build-test -DDIARYGEN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs"

# The run's threads under ThreadSanitizer: their own tests, and whole runs on many threads,
# interrupted ones too, which fail on any race the sanitizer reports.
cmake -S . -B build-tsan -DDIARYGEN_THREAD_SANITIZE=ON -DDIARYGEN_TESTS=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-tsan -j"$jobs" --target diarygen host_tests e2e_tests
ctest --test-dir build-tsan --output-on-failure -j"$jobs" -R '^(JobThreads|Threads|Interruption)\.'

# A fast path that drifts from its plain counterpart shows here: the same end-to-end tests, and
# the same pages, messages and files on every variant of the synthetic site (code page 932 and
# UTF-8, plain and with format sequences, one long entry).
cmake -S . -B build-plain -DDIARYGEN_PLAIN=ON -DCMAKE_BUILD_TYPE=Release
cmake --build build-plain -j"$jobs" --target diarygen e2e_tests
ctest --test-dir build-plain --output-on-failure -j"$jobs" -L end-to-end
compared=$(mktemp -d "${TMPDIR:-/tmp}/diarygen-plain-XXXXXX")
trap 'rm -rf "$compared"' EXIT
bench/compare.sh --all build-test/diarygen build-plain/diarygen 1000 "$compared"
rm -rf "$compared"

scripts/test-windows.sh
scripts/fuzz.sh 30
