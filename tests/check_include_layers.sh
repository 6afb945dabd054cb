#!/usr/bin/env bash
# Fails when a source folder includes from a folder above it (tests beside the code included),
# when the layers a folder's code includes are not the ones CMakeLists.txt says it links, and on
# a folder below src/ that is no layer.
#   check_include_layers.sh SRC LAYER:USED,USED... ...   bottom to top, as CMakeLists.txt has them
set -euo pipefail
src=$1
shift
layers=()
declare -A declared
for item in "$@"; do
  layers+=("${item%%:*}")
  declared[${item%%:*}]=$(tr ',' '\n' <<<"${item#*:}" | sed '/^$/d' | sort | paste -sd' ')
done
status=0
for i in "${!layers[@]}"; do
  layer=${layers[i]}
  for above in "${layers[@]:i+1}"; do
    if hits=$(grep -rn "#include \"$above/" "$src/$layer" 2>/dev/null); then
      echo "$layer/ includes from $above/, which is above it:"
      echo "$hits"
      status=1
    fi
  done
  # The other layers the code (not the tests) includes: what the library must link.
  code=$(find "$src/$layer" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) \
    ! -name '*_test.cpp' | sort)
  included=$(sed -n 's/^#include "\([a-z_]*\)\/.*/\1/p' $code | awk -v self="$layer" '$0 != self' |
    sort -u | paste -sd' ')
  if [ "$included" != "${declared[$layer]}" ]; then
    echo "$layer/ includes from: ${included:-nothing}; CMakeLists.txt links it to:" \
      "${declared[$layer]:-nothing}"
    status=1
  fi
done
# A folder below src/ that is no layer would escape the check.
for folder in "$src"/*/; do
  name=$(basename "$folder")
  if [[ ! " ${layers[*]} " =~ " $name " ]]; then
    echo "src/$name/ is not one of the layers: ${layers[*]}"
    status=1
  fi
done
[ $status -eq 0 ] && echo "include layers: 1 passed, 0 failed"
exit $status
