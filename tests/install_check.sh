#!/usr/bin/env bash
# The install and the Debian package, from a configured and built build folder:
#   install_check.sh install BUILD SOURCE   installs into a temporary prefix, runs the installed
#                                           diarygen --version and the installed manual
#   install_check.sh package BUILD SOURCE   makes the package with cpack, unpacks it and builds
#                                           a copy of its example site with its binary
# Both check the manual with mandoc -T lint, failing on a warning or worse, and build a new site
# that the installed binary's diarygen init makes.
set -euo pipefail
mode=$1 build=$2 source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

check_manual() {
  mandoc -T lint -W warning "$1"
  MANWIDTH=80 man -l "$1" >"$work/manual.txt" 2>"$work/manual.err"
  [ ! -s "$work/manual.err" ] || { cat "$work/manual.err"; exit 1; }
  for heading in SYNOPSIS OPTIONS "EXIT STATUS" "ENTRY FILES" TEMPLATES "FORMAT CHARACTERS" INIT \
                 NEW; do
    grep -q "^$heading" "$work/manual.txt" || { echo "manual without $heading"; exit 1; }
  done
}

check_example() {  # a copy of the installed example builds with the installed binary
  local binary=$1 example=$2
  [ -f "$example/out/style.css" ] && [ -d "$example/out/category" ] && [ -d "$example/out/month" ]
  if find "$example/out" -name '*.html' | grep -q .; then
    echo "example pages installed"; exit 1
  fi
  cp -r "$example" "$work/site"
  "$binary" -q -C "$work/site" </dev/null >"$work/run.txt"
  [ "$(cat "$work/run.txt")" = done ] || { cat "$work/run.txt"; exit 1; }
  [ -f "$work/site/out/index.html" ] && [ -f "$work/site/out/index.rdf" ]
}

check_init() {  # the site the installed binary's init writes builds with it
  local binary=$1
  "$binary" init -q "$work/new" >/dev/null
  "$binary" -q -C "$work/new" </dev/null >"$work/new-run.txt"
  [ "$(cat "$work/new-run.txt")" = done ] || { cat "$work/new-run.txt"; exit 1; }
  [ -f "$work/new/out/index.html" ] && [ -f "$work/new/out/welcome.html" ]
  rm -rf "$work/new"
}

case $mode in
  install)
    cmake --install "$build" --prefix "$work/prefix" >/dev/null
    [ "$("$work/prefix/bin/diarygen" --version)" = "diarygen $version" ]
    check_manual "$work/prefix/share/man/man1/diarygen.1"
    cmp "$source/README.md" "$work/prefix/share/doc/diarygen/README.md"
    check_example "$work/prefix/bin/diarygen" "$work/prefix/share/doc/diarygen/example"
    check_init "$work/prefix/bin/diarygen"
    ;;
  package)
    (cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
    deb="$work/package/diarygen_${version}_amd64.deb"
    [ -f "$deb" ] || { ls "$work/package"; exit 1; }
    # The dependencies are those dpkg-shlibdeps found: the C++ and C libraries at least.
    depends=$(dpkg-deb -f "$deb" Depends)
    for library in libc6 libstdc++6; do
      grep -q "$library" <<<"$depends" || { echo "Depends: $depends"; exit 1; }
    done
    dpkg-deb -x "$deb" "$work/root"
    [ "$("$work/root/usr/bin/diarygen" --version)" = "diarygen $version" ]
    check_manual "$work/root/usr/share/man/man1/diarygen.1"
    check_example "$work/root/usr/bin/diarygen" "$work/root/usr/share/doc/diarygen/example"
    check_init "$work/root/usr/bin/diarygen"
    ;;
esac
echo "$mode check passed"
