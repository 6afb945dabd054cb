#!/usr/bin/env bash
# Fails when a source folder includes from a folder above it. The layers, bottom to top:
#   platform <- config <- fs <- entries <- site <- driver
set -euo pipefail
src=${1:-$(dirname "$0")/../src}
layers=(platform config fs entries site driver)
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
[ $status -eq 0 ] && echo "include layers: 1 passed, 0 failed"
exit $status
