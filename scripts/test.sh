#!/usr/bin/env bash
# Builds diarygen and its tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every unit and end-to-end test, then the Windows build's tests under Wine
# (scripts/test-windows.sh), then runs every fuzz target for half a minute (scripts/fuzz.sh).
# Fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

jobs=$(nproc)
cmake -S . -B build-test -DDIARYGEN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs"
scripts/test-windows.sh
scripts/fuzz.sh 30
