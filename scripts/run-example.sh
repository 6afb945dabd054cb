#!/usr/bin/env bash
# Builds diarygen and runs it on the bundled example site (example/), whose pages land in
# example/out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target diarygen
build/diarygen --no-wait -C example
echo
echo "The site is in example/out/. Its links start with http://localhost:8000/ (home_addr in"
echo "example/config.txt); to browse it, serve the folder and open that address:"
echo "  (cd example/out && python3 -m http.server 8000)"
