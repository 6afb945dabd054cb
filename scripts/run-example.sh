#!/usr/bin/env bash
# Builds diarygen and runs it on the bundled example site (example/), whose pages land in
# example/out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target diarygen
# diarygen waits for Enter when it is done; standard input from /dev/null answers at once.
(cd example && ../build/diarygen </dev/null)
echo
echo "Open example/out/index.html in a browser."
