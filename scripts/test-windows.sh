#!/usr/bin/env bash
# Cross-builds diarygen for 64-bit Windows with MinGW-w64 (cmake/mingw-w64-x86_64.cmake) in
# build-windows/ and runs its tests under Wine through ctest. Fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows

jobs=${DIARYGEN_JOBS:-$(nproc)}
cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build build-windows -j"$jobs"
ctest --test-dir build-windows --output-on-failure -j"$jobs"
