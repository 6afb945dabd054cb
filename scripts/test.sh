#!/usr/bin/env bash
# Builds diarygen and its tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every unit and end-to-end test, then the Windows build's tests under Wine
# (scripts/test-windows.sh), then runs every fuzz target for half a minute (scripts/fuzz.sh).
# Fails on any failure. DIARYGEN_JOBS (default: every core) bounds the parallel builds and tests,
# on a machine shared with others.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

jobs=${DIARYGEN_JOBS:-$(nproc)}
cmake -S . -B build-test -DDIARYGEN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs"
scripts/test-windows.sh
scripts/fuzz.sh 30
