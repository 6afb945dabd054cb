#!/usr/bin/env bash
# Cross-builds diarygen for 64-bit Windows with MinGW-w64 (cmake/mingw-w64-x86_64.cmake) in
# build-windows/ and runs its unit tests under Wine through ctest; then the end-to-end tests of a
# native build (build-wine-e2e/) with diarygen.exe under Wine as the program they run; then
# checks that the exe leaves the example site and the benchmark's plain and --tricky sites of
# 2,000 entries byte for byte as the Linux build does (bench/compare.sh, its console lines in any
# order, as the two systems list folders in different orders). Fails on any failure.
# The runs under Wine have the zone of a POSIX TZ ("JST-9"), which Wine takes as the system's.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
scripts/install-deps.sh test

jobs=${DIARYGEN_JOBS:-$(nproc)}
cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DDIARYGEN_TESTS=ON
cmake --build build-windows -j"$jobs"
ctest --test-dir build-windows --output-on-failure -j"$jobs"

exe=$PWD/build-windows/diarygen.exe
cmake -S . -B build-wine-e2e -DCMAKE_BUILD_TYPE=Release -DDIARYGEN_WINDOWS_EXE="$exe"
cmake --build build-wine-e2e -j"$jobs" --target diarygen e2e_tests
# The concurrent runs are left to the Linux build: Wine's start, slower than a run of their
# site, seldom lets two runs meet, which the check asks for.
# A test whose run under Wine hangs (seldom: Wine's own start under load) is run once more.
ctest --test-dir build-wine-e2e --output-on-failure -j"$jobs" -L end-to-end -E '^concurrent_runs$' \
  --repeat until-pass:2

export DIARYGEN_EXE=$exe LC_ALL=C TZ=JST-9
work=$(mktemp -d "${TMPDIR:-/tmp}/diarygen-windows-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The example site: pages, feed and config.txt.
for side in linux windows; do cp -a example "$work/example-$side"; done
(cd "$work/example-linux" && "$OLDPWD/build-wine-e2e/diarygen" --no-wait >/dev/null)
(cd "$work/example-windows" && "$OLDPWD/cmake/wine-diarygen.sh" --no-wait >/dev/null)
# The list of the files written names the same files; only Linux records their stamps and hashes
# (its format line says so).
diff -r -x .diarygen-files "$work/example-linux" "$work/example-windows"
for side in linux windows; do
  tail -n +2 "$work/example-$side/out/.diarygen-files" | cut -f1 >"$work/list-$side"
done
diff "$work/list-linux" "$work/list-windows"
echo "example site: same"
export DIARYGEN_COMPARE_ANY_ORDER=1
bench/compare.sh build-wine-e2e/diarygen cmake/wine-diarygen.sh 2000 "$work/plain"
bench/compare.sh build-wine-e2e/diarygen cmake/wine-diarygen.sh 2000 "$work/tricky" --tricky
