#!/usr/bin/env bash
# Fails when a source folder includes from a folder above it, tests beside the code included.
#   check_include_layers.sh SRC LAYER...   the layers bottom to top, as CMakeLists.txt lists them
set -euo pipefail
src=$1
shift
layers=("$@")
status=0
for i in "${!layers[@]}"; do
  for above in "${layers[@]:i+1}"; do
    if hits=$(grep -rn "#include \"$above/" "$src/${layers[i]}" 2>/dev/null); then
      echo "${layers[i]}/ includes from $above/, which is above it:"
      echo "$hits"
      status=1
    fi
  done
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
