#!/usr/bin/env bash
# Cross-builds diarygen.exe for 64-bit Windows with MinGW-w64 (cmake/mingw-w64-x86_64.cmake) in
# build-windows/ and makes the zip a Windows user unpacks: build-windows/diarygen-VERSION-windows-
# x86_64.zip, one folder holding diarygen.exe (static: no DLL beside it), the manual as text
# (diarygen.txt), README.md and the example site, as the repository holds it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows

jobs=${DIARYGEN_JOBS:-$(nproc)}
cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build build-windows -j"$jobs" --target diarygen

version=$(sed -n 's/^project(diarygen VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=diarygen-$version-windows-x86_64
stage=build-windows/zip/$name
rm -rf build-windows/zip
mkdir -p "$stage"
cp build-windows/diarygen.exe README.md "$stage/"
# The manual as plain text, which any Windows editor shows.
mandoc -T utf8 man/diarygen.1 | col -bx >"$stage/diarygen.txt"
git ls-files -z example | grep -zv '/\.gitkeep$' | xargs -0 cp --parents -t "$stage"
mkdir -p "$stage/example/out/category" "$stage/example/out/month"
rm -f "build-windows/$name.zip"
(cd build-windows/zip && python3 -m zipfile -c "../$name.zip" "$name")
echo "build-windows/$name.zip"
