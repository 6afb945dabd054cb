#!/usr/bin/env bash
# Builds diarygen and runs it on the bundled example site (example/), whose pages land in
# example/out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDIARYGEN_TESTS=OFF
cmake --build build -j"$(nproc)" --target diarygen
build/diarygen --no-wait -C example
echo
echo "The site is in example/out/. To preview it, rebuilt on every change:"
echo "  build/diarygen serve -C example      # then open http://127.0.0.1:8000/"
